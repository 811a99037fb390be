#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace quokka::terminal {

// While the game holds the screen, a line on stderr (the store's notice of a damaged file,
// a failed write) would scribble over it and vanish with it. The capture sends stderr to a
// file of its own; the loop shows each line in the game, and when the capture ends every
// line goes to the real stderr, in order, so it stays in the shell's scroll too.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // The whole lines written since the last call.
    std::vector<std::string> TakeLines();

private:
    int mSaved = -1; // the real stderr
    int mFile = -1;
    off_t mRead = 0;
    std::string mPartial;
};

} // namespace quokka::terminal
