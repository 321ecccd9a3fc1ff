/*
 * Turns the sources into tasks: repeats are dropped, outputs in an output folder are claimed in
 * order, and what is left is checked for outputs that are also inputs. A task turned down for its
 * output stays in the list, settled with its message, so it keeps its place. Sources that arrive
 * settled pass through unchanged.
 */
#include "cli/conversion_plan.h"

#include <map>
#include <string>

#include "cli/batch.h"
#include "cli/messages.h"

namespace z80::cli {

std::vector<Source> planConversions(const std::vector<Source>& sources,
                                    const OutputFolder* outputFolder) {
    auto outputOf = [&](const Source& source) {
        return outputFolder != nullptr ? outputFolder->textFilePathOf(source.relative)
                                       : textFilePathFor(source.path);
    };
    std::vector<std::string> paths;
    for (const Source& source : sources)
        if (!source.settled) paths.push_back(source.path);
    // The first of each, in order: the others are repeats.
    const std::vector<std::string> distinct = withoutRepeats(paths);
    std::vector<Source> tasks;
    std::map<std::string, std::string> firstForOutput;
    // distinct keeps the order of the sources, so k moves through it in step with i: for a, b, a
    // it holds a, b, and the second a finds k at 2 and is dropped.
    for (std::size_t i = 0, k = 0; i < sources.size(); ++i) {
        Source task = sources[i];
        if (!task.settled) {
            if (k == distinct.size() || task.path != distinct[k]) continue;
            ++k;
            if (outputFolder != nullptr) {
                const auto [first, isNew] =
                    firstForOutput.emplace(asComparedName(task.relative), task.path);
                if (!isNew)
                    task.settled = Outcome{
                        false,
                        messageLine(task.path, "same " + shownPath(outputOf(task)) + " as " +
                                                   shownPath(first->second) + "; not converted")};
            }
        }
        tasks.push_back(std::move(task));
    }
    std::vector<std::string> files;
    std::vector<std::string> outputs;
    // Points into tasks, which must not grow from here on.
    std::vector<Source*> converted;
    for (Source& task : tasks) {
        // A settled task is not converted, so its path does not count as an input here.
        if (task.settled) continue;
        converted.push_back(&task);
        files.push_back(task.path);
        outputs.push_back(outputOf(task));
    }
    const std::vector<bool> clash = outputsThatAreInputs(files, outputs);
    for (std::size_t k = 0; k < converted.size(); ++k) {
        if (clash[k])
            converted[k]->settled = Outcome{
                false, messageLine(files[k], shownPath(outputs[k]) +
                                                 " is also given as a FILE; not converted")};
    }
    return tasks;
}

}  // namespace z80::cli
