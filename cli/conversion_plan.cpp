/*
 * Decides which sources get converted and which are refused, so that no two conversions write the
 * same FILE.txt and none overwrites another source. Sources known up front are planned as one
 * batch: repeats drop out first, then shared output names are refused, and only what is left is
 * tested for outputs that are also inputs. The class plans the FILEs given by themselves that way
 * when constructed, then draws from the walk one source at a time and holds each to that plan. A
 * refusal is an Outcome stored in the source's settled field; a dropped source leaves no trace.
 * The order of the FILEs matters, since the first to claim a place keeps it.
 */
#include "cli/conversion_plan.h"

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "cli/messages.h"
#include "files/decoded_text_file.h"
#include "files/file_access.h"

namespace z80::cli {

std::string asComparedName(std::string name) {
#ifdef _WIN32
    // Only the bytes A to Z change, so "Prog.S" becomes "prog.s" while accented letters keep their
    // case and still compare as different.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    return name;
}

namespace {

// placeOfTextFile, with the identity of the folders looked at so far by how they were named.
TextFilePlace placeOfTextFile(const std::string& file,
                              std::map<std::string, FileIdentity>& folders) {
    const std::string output = textFilePathFor(file);
    const std::size_t nameStart = nameStartOf(output);
    // The trailing dot makes a bare name work too: with nameStart 0 the folder looked up is ".",
    // and "src/" becomes "src/.".
    const std::string folderPath = output.substr(0, nameStart) + ".";
    auto known = folders.find(folderPath);
    // A folder that could not be identified is stored as well, so a failed lookup is not tried
    // again for the next file in it.
    if (known == folders.end()) known = folders.emplace(folderPath, identityOf(folderPath)).first;
    const FileIdentity& folder = known->second;
    // The leading false keeps places known only by path from ever equalling one known by identity.
    // The path stays as spelled here, without the case folding used below.
    if (!folder.known) return {false, 0, 0, output};
    return {true, folder.volume, folder.index, asComparedName(output.substr(nameStart))};
}

}  // namespace

TextFilePlace placeOfTextFile(const std::string& file) {
    std::map<std::string, FileIdentity> folders;
    return placeOfTextFile(file, folders);
}

std::vector<std::string> withoutRepeats(const std::vector<std::string>& files,
                                        std::vector<TextFilePlace>* places) {
    std::map<std::string, FileIdentity> folders;
    std::set<TextFilePlace> taken;
    std::vector<std::string> distinct;
    for (const std::string& file : files) {
        TextFilePlace place = placeOfTextFile(file, folders);
        // The set takes a copy, which leaves place whole for the move two lines down. places grows
        // in step with distinct, so entry k of both belongs to the same FILE, provided the caller
        // passed it in empty.
        if (!taken.insert(place).second) continue;
        distinct.push_back(file);
        if (places != nullptr) places->push_back(std::move(place));
    }
    return distinct;
}

std::vector<bool> outputsThatAreInputs(const std::vector<std::string>& files,
                                       const std::vector<std::string>& outputs,
                                       std::vector<FileIdentity>* identitiesOut) {
    using Key = std::tuple<std::uint64_t, std::uint64_t>;
    const std::set<std::string> names(files.begin(), files.end());
    std::vector<bool> clash(files.size(), false);
    std::vector<FileIdentity> outputIdentities(files.size());
    bool anyOutput = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A match by name needs no look at the disk, and it also catches a FILE.txt that cannot be
        // identified.
        if (names.count(outputs[i]) != 0) {
            clash[i] = true;
            continue;
        }
        outputIdentities[i] = identityOf(outputs[i]);
        anyOutput = anyOutput || outputIdentities[i].known;
    }
    // The FILEs themselves are looked at only where a FILE.txt is there that could be one
    // of them: new outputs cost one look each.
    if (!anyOutput && identitiesOut == nullptr) return clash;
    std::vector<FileIdentity> identities;
    std::set<Key> known;
    for (const std::string& file : files) {
        identities.push_back(identityOf(file));
        if (identities.back().known)
            known.insert({identities.back().volume, identities.back().index});
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileIdentity& id = outputIdentities[i];
        // With files a and b, an output of a that is a hard link to b is a clash, because b is
        // known and differs from a. An output of a that is a hard link to a itself is not.
        clash[i] = clash[i] ||
                   (id.known && id != identities[i] && known.count({id.volume, id.index}) != 0);
    }
    if (identitiesOut != nullptr) *identitiesOut = std::move(identities);
    return clash;
}

std::vector<PlannedSource> planConversions(const std::vector<Source>& sources,
                                           const OutputFolder* outputFolder,
                                           bool identitiesWanted) {
    auto outputOf = [&](const Source& source) {
        return outputFolder != nullptr ? outputFolder->textFilePathOf(source.relative)
                                       : textFilePathFor(source.path);
    };
    std::vector<std::string> paths;
    for (const Source& source : sources)
        if (!source.settled) paths.push_back(source.path);
    // The first of each, in order: the others are repeats.
    std::vector<TextFilePlace> places;
    const std::vector<std::string> distinct = withoutRepeats(paths, &places);
    std::vector<PlannedSource> tasks;
    std::map<std::string, std::string> firstForOutput;
    // distinct is a subsequence of the unsettled paths, so one index k walks it alongside sources.
    // For a, a, b it holds a, b: the second a does not match b and is dropped, then b matches.
    // Sources already settled pass through without moving k.
    for (std::size_t i = 0, k = 0; i < sources.size(); ++i) {
        PlannedSource planned{sources[i], {}, {}};
        Source& task = planned.source;
        if (!task.settled) {
            if (k == distinct.size() || task.path != distinct[k]) continue;
            planned.place = std::move(places[k]);
            ++k;
            if (outputFolder != nullptr) {
                // Under an output folder, p/a.s and q/a.s can share one relative name though their
                // places differ. The first keeps it and later ones are settled with a message
                // naming the first.
                const auto [first, isNew] =
                    firstForOutput.emplace(asComparedName(task.relative), task.path);
                if (!isNew)
                    task.settled = Outcome{
                        false,
                        messageLine(task.path, "same " + shownPath(outputOf(task)) + " as " +
                                                   shownPath(first->second) + "; not converted")};
            }
        }
        tasks.push_back(std::move(planned));
    }
    std::vector<std::string> files;
    std::vector<std::string> outputs;
    // These point into tasks, which must not grow or be reordered from here on. Sources already
    // settled are left out: they will not be read, so overwriting them is no clash.
    std::vector<PlannedSource*> converted;
    for (PlannedSource& task : tasks) {
        if (task.source.settled) continue;
        converted.push_back(&task);
        files.push_back(task.source.path);
        outputs.push_back(outputOf(task.source));
    }
    std::vector<FileIdentity> identities;
    const std::vector<bool> clash =
        outputsThatAreInputs(files, outputs, identitiesWanted ? &identities : nullptr);
    for (std::size_t k = 0; k < converted.size(); ++k) {
        if (identitiesWanted) converted[k]->identity = identities[k];
        if (clash[k])
            converted[k]->source.settled = Outcome{
                false, messageLine(files[k], shownPath(outputs[k]) +
                                                 " is also given as a FILE; not converted")};
    }
    return tasks;
}

namespace {

// Where the FILE.txt files of a FILE go under -o: its tree's names begin with this ("" for
// "." or "/": straight in DIR), a file's own name is all of it.
std::string outputPrefixOf(const Options& options, const std::string& file) {
    if (!SourceWalk::isWalked(options, file)) return {};
    // A made-up one-letter name is run through the naming rule and then cut off again: "src/x"
    // leaves "src/".
    const std::string probe = relativeOutputName(file, "x");
    return asComparedName(probe.substr(0, probe.size() - 1));
}

}  // namespace

// Keeps a reference to options and the outputFolder pointer, so both must outlive the plan.
ConversionPlan::ConversionPlan(const Options& options, const OutputFolder* outputFolder)
    : options_(options), outputFolder_(outputFolder) {
    std::vector<Source> given;
    std::map<std::string, int> prefixes;  // of the FILEs walked under -o
    bool straightInFolder = false;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const std::string& file = options.files[i];
        if (SourceWalk::isWalked(options, file)) {
            const std::string prefix = outputPrefixOf(options, file);
            straightInFolder = straightInFolder || prefix.empty();
            ++prefixes[prefix];
            continue;
        }
        given.push_back(SourceWalk::givenSource(options, i));
    }
    // Two walked FILEs with the same prefix can produce the same name, and a walk with an empty
    // prefix can meet any other FILE. Only then must the names of found sources be remembered.
    for (const auto& [prefix, count] : prefixes) namesMayMeet_ = namesMayMeet_ || count > 1;
    namesMayMeet_ = outputFolder != nullptr &&
                    (namesMayMeet_ || (straightInFolder && options.files.size() > 1));
    // The identities of the FILEs given are wanted only to hold the sources of a walk to.
    for (PlannedSource& planned : planConversions(given, outputFolder, !prefixes.empty())) {
        // A FILE refused in planning is not converted, so it does not count as an input that found
        // sources must avoid overwriting.
        if (!planned.source.settled) {
            givenNames_.insert(planned.source.path);
            const FileIdentity& identity = planned.identity;
            if (identity.known) givenIdentities_.insert({identity.volume, identity.index});
        }
        const std::size_t index = planned.source.given;
        given_.emplace(index, std::move(planned));
    }
}

std::string ConversionPlan::outputOf(const Source& source) const {
    return outputFolder_ != nullptr ? outputFolder_->textFilePathOf(source.relative)
                                    : textFilePathFor(source.path);
}

bool ConversionPlan::next(SourceWalk& walk, Source& source) {
    // Sources that are not admitted are skipped here, so the caller sees only ones to convert or
    // report. A null folder marks a source that was not found inside a walk.
    while (walk.next(source)) {
        if (source.settled && source.folder == nullptr && given_.count(source.given) == 0)
            return true;  // a note or failure of the walk itself
        if (source.folder == nullptr ? admitGiven(walk, source) : admitFound(source)) return true;
    }
    return false;
}

// A FILE given by itself: as planned with the others, unless a walk before it has taken it.
bool ConversionPlan::admitGiven(const SourceWalk& walk, Source& source) {
    const auto planned = given_.find(source.given);
    if (planned == given_.end()) return false;  // a repeat of another FILE given
    source = planned->second.source;
    if (source.settled) return true;
    const TextFilePlace& place = planned->second.place;
    FileError ignored;
    // With src walked first and src/a.s given after it, the walk has already supplied a.s, so it
    // is dropped here. Without force a name ending in .txt is kept even then. In the opposite
    // order givenPlaces_ makes admitFound drop the walk's copy.
    if (std::get<0>(place) && walk.entered({true, std::get<1>(place), std::get<2>(place)}) &&
        isRegularFile(source.path, ignored) &&
        (options_.force || !endsInTxt(source.path.substr(nameStartOf(source.path)))))
        return false;
    givenPlaces_.insert(place);
    takeOutput(source);
    return true;
}

// A source found in a walk.
bool ConversionPlan::admitFound(Source& source) {
    if (source.settled) return true;
    const std::string textName = textFilePathFor(source.name);
    if (!givenPlaces_.empty()) {
        const FileIdentity folder = source.folder->identity();
        // Must be built exactly as placeOfTextFile builds it, fallback included, or a file given
        // earlier would not be recognised and would be converted twice.
        const TextFilePlace place =
            folder.known
                ? TextFilePlace{true, folder.volume, folder.index, asComparedName(textName)}
                : TextFilePlace{false, 0, 0, textFilePathFor(source.path)};
        if (givenPlaces_.count(place) != 0) return false;  // given by itself before
    }
    takeOutput(source);
    if (source.settled) return true;
    // Its FILE.txt among the sources: given by itself, or (-f) found in this walk beside it.
    const std::string output = outputOf(source);
    bool isInput = givenNames_.count(output) != 0;
    // The tests run from cheap to costly: the name, then identities, then the folder. The source's
    // own identity is looked up last, only once its output has matched a given FILE, to let a hard
    // link to itself pass.
    if (!isInput && !givenIdentities_.empty()) {
        const FileIdentity identity = identityOf(output);
        isInput = identity.known &&
                  givenIdentities_.count({identity.volume, identity.index}) != 0 &&
                  identity != identityOf(source.path);
    }
    // Under force the walk converts .txt files too, so a regular FILE.txt already beside the
    // source is itself an input. A failed inspect counts as no such file.
    if (!isInput && options_.force && outputFolder_ == nullptr) {
        PathInfo info;
        FileError ignored;
        isInput =
            source.folder->inspect(textName, info, ignored) && info.kind == PathKind::RegularFile;
    }
    if (isInput)
        source.settled =
            Outcome{false, messageLine(source.path, shownPath(output) +
                                                        " is also given as a FILE; not converted")};
    return true;
}

// Takes source's FILE.txt in the output folder, or settles it as refused when an earlier
// source has taken it.
void ConversionPlan::takeOutput(Source& source) {
    if (outputFolder_ == nullptr || source.settled) return;
    const bool found = source.folder != nullptr;
    // Leaving early keeps firstForOutput_ from growing with the size of the walk when no two names
    // can meet.
    if (found && !namesMayMeet_) return;
    const auto [first, isNew] =
        firstForOutput_.emplace(asComparedName(source.relative), source.path);
    // emplace does not replace an existing entry, so the first source stays the owner. The same
    // path coming again is not refused against itself.
    if (!isNew && first->second != source.path)
        source.settled = Outcome{
            false, messageLine(source.path, "same " + shownPath(outputOf(source)) + " as " +
                                                shownPath(first->second) + "; not converted")};
}

}  // namespace z80::cli
