/*
 * Swaps the stderr descriptor for an unlinked temporary file and puts it back on destruction.
 * Writers share the file's offset, while both readers use pread with positions of their own and so
 * never disturb where the next line lands.
 */
#include "terminal/StderrCapture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quokka::terminal {

StderrCapture::StderrCapture() {
    char name[] = "/tmp/quokka-play-stderr-XXXXXX";
    mFile = ::mkstemp(name);
    if (mFile < 0) return; // no capture: the lines go where they always went
    ::unlink(name);
    // Text buffered earlier belongs to the real stderr, so it leaves before the switch.
    std::fflush(stderr);
    mSaved = ::dup(STDERR_FILENO);
    if (mSaved < 0 || ::dup2(mFile, STDERR_FILENO) < 0) {
        if (mSaved >= 0) ::close(mSaved);
        ::close(mFile);
        // Both at -1 make the other methods do nothing.
        mSaved = mFile = -1;
    }
}

StderrCapture::~StderrCapture() {
    if (mFile < 0) return;
    std::fflush(stderr);
    ::dup2(mSaved, STDERR_FILENO);
    ::close(mSaved);
    // Everything, from the start, shown or not.
    char buf[4096];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(mFile, buf, sizeof buf, at)) > 0; at += n)
        if (::write(STDERR_FILENO, buf, static_cast<size_t>(n)) < 0) break;
    ::close(mFile);
}

std::vector<std::string> StderrCapture::TakeLines() {
    std::vector<std::string> lines;
    if (mFile < 0) return lines;
    std::fflush(stderr);
    char buf[4096];
    for (ssize_t n; (n = ::pread(mFile, buf, sizeof buf, mRead)) > 0; mRead += n)
        mPartial.append(buf, static_cast<size_t>(n));
    // A line without its newline yet waits in mPartial for a later call; empty lines are dropped.
    for (size_t nl; (nl = mPartial.find('\n')) != std::string::npos; mPartial.erase(0, nl + 1))
        if (nl > 0) lines.push_back(mPartial.substr(0, nl));
    return lines;
}

} // namespace quokka::terminal
