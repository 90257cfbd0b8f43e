#pragma once

// Why an inspection stopped, in words every front end shows as they are: the
// stage, the cause (an error number or a rule of ours), the exact message and
// the reason derived from the cause. Knows no platform.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace mz {

// Where an inspection stopped: the reader's open or read, or the report's
// length measurement.
enum class Stage { Open, Read, Length };
const char* StageName(Stage stage); // "open", "read", "length"

// Refusals that are rules of ours rather than the system's answer.
// NoDescriptorFolder: without /proc, the file that was checked can be opened
// only by its handle, and the system does not allow that here.
enum class Rule {
    None,
    NoWriteBit,
    Directory,
    NamedPipe,
    Socket,
    CharacterDevice,
    NoDescriptorFolder,
    NulInName, // a name no file can have: the system would take it only up to the NUL
};
constexpr std::size_t kRuleCount = static_cast<std::size_t>(Rule::NulInName) + 1;

// Why: the system's error number, and the rule when one of ours refused (the
// file layer then sets the error number that comes nearest to it).
struct Cause {
    int error = 0;
    Rule rule = Rule::None;
};

// The one table of reasons, in Russian; empty for a cause with neither an
// error nor a rule.
std::string Reason(const Cause& cause);

// The Russian wording for an error number; for one we have no words for,
// the number in a Russian sentence. Also for failures outside an inspection
// (an output that cannot be written, a list of names that cannot be read).
std::string ErrorText(int error);

// A failure as the user must see it: the exact message, and why.
struct Refusal {
    Stage stage = Stage::Open;
    Cause cause;
    std::string message;

    std::string reason() const { return Reason(cause); }
};

// The refusal at `stage` for `path`, with the message that stage shows: the
// reader's "ReadDosHeader." messages, the length measurement's input/output
// error with its number.
Refusal RefusalAt(Stage stage, Cause cause, const std::string& path);

// The checked length measurement's failure, raised where the report measures;
// what() is the refusal's message.
class FileIOError : public std::runtime_error {
public:
    explicit FileIOError(Refusal refusal);
    const Refusal& refusal() const { return refusal_; }
    int error() const { return refusal_.cause.error; }

private:
    Refusal refusal_;
};

} // namespace mz
