#pragma once
// A decoder library's own lines kept off the terminal: libde265 writes what
// it finds wrong in a damaged picture ("SPS error: ...") straight to stderr,
// with no switch to stop it (its verbosity setting governs only its log,
// which is off). While an object of this class lives, stderr goes nowhere;
// the engine writes nothing there meanwhile.
namespace engine {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;  // stderr as it was
};

}  // namespace engine
