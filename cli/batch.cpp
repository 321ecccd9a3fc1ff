#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "files/decoded_text_file.h"
#include "files/file_access.h"
#include "files/folder.h"
#include "files/process_setup.h"

namespace z80::cli {

std::string asComparedName(std::string name) {
#ifdef _WIN32
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    return name;
}

bool runInOrder(std::size_t count, unsigned jobs,
                const std::function<Outcome(std::size_t)>& convert,
                const std::function<void(const Outcome&)>& report) {
    std::vector<std::optional<Outcome>> outcomes(count);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> workers;
    const std::size_t threads = std::min<std::size_t>(jobs, count);
    for (std::size_t t = 0; threads > 1 && t < threads; ++t) {
        try {
            workers.emplace_back([&] {
                for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                    Outcome outcome = convert(i);
                    const std::lock_guard lock(mutex);
                    outcomes[i] = std::move(outcome);
                    finished.notify_one();
                }
            });
        } catch (const std::exception&) {
            break;  // no more threads to be had (a process limit): the ones there are do it
        }
    }
    bool allDone = true;
    for (std::size_t i = 0; i < count; ++i) {
        Outcome outcome;
        if (workers.empty()) {
            outcome = convert(i);  // one at a time, on this thread
        } else {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return outcomes[i].has_value(); });
            outcome = std::move(*outcomes[i]);
            outcomes[i].reset();
        }
        report(outcome);
        allDone = allDone && outcome.done;
    }
    return allDone;
}

namespace {

// Where FILE.txt of file goes, the same for every name of that place: the identity of its
// folder and its own name (compared without case on Windows, as its names are), or the
// path itself where the folder cannot be looked at.
std::tuple<bool, std::uint64_t, std::uint64_t, std::string> placeOfTextFile(
    const std::string& file) {
    const std::string output = textFilePathFor(file);
    const std::size_t nameStart = nameStartOf(output);
    const FileIdentity folder = identityOf(output.substr(0, nameStart) + ".");
    if (!folder.known) return {false, 0, 0, output};
    return {true, folder.volume, folder.index, asComparedName(output.substr(nameStart))};
}

}  // namespace

std::vector<std::string> withoutRepeats(const std::vector<std::string>& files) {
    std::set<std::tuple<bool, std::uint64_t, std::uint64_t, std::string>> places;
    std::vector<std::string> distinct;
    for (const std::string& file : files)
        if (places.insert(placeOfTextFile(file)).second) distinct.push_back(file);
    return distinct;
}

std::vector<bool> outputsThatAreInputs(const std::vector<std::string>& files) {
    std::vector<std::string> outputs;
    for (const std::string& file : files) outputs.push_back(textFilePathFor(file));
    return outputsThatAreInputs(files, outputs);
}

std::vector<bool> outputsThatAreInputs(const std::vector<std::string>& files,
                                       const std::vector<std::string>& outputs) {
    using Key = std::tuple<std::uint64_t, std::uint64_t>;
    const std::set<std::string> names(files.begin(), files.end());
    std::vector<FileIdentity> identities;
    std::set<Key> known;
    for (const std::string& file : files) {
        identities.push_back(identityOf(file));
        if (identities.back().known)
            known.insert({identities.back().volume, identities.back().index});
    }
    std::vector<bool> clash(files.size(), false);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& output = outputs[i];
        if (names.count(output) != 0) {
            clash[i] = true;
            continue;
        }
        const FileIdentity id = identityOf(output);
        clash[i] = id.known && id != identities[i] && known.count({id.volume, id.index}) != 0;
    }
    return clash;
}

unsigned jobsWithinFileLimit(unsigned jobs) {
    // A conversion holds its source, FILE.txt's folder and the new file, and for an instant
    // the file it replaces or a second folder; a few more stay open for the whole run
    // (the output folder, a walk's folder, what the C library keeps).
    constexpr std::size_t kFilesPerJob = 4;
    constexpr std::size_t kFilesKept = 8;
    const std::size_t free = filesStillOpenable();
    const std::size_t room = free > kFilesKept ? (free - kFilesKept) / kFilesPerJob : 0;
    return static_cast<unsigned>(std::clamp<std::size_t>(room, 1, jobs));
}

}  // namespace z80::cli
