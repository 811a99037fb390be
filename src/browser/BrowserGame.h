#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "session/Session.h"
#include "view/SceneMessages.h"

namespace quokka::browser {

// The game inside the page: one session in real time, its frames driven by the worker's
// timer, the page's taps applied between frames as `quokka serve` applies them, and the
// view's scene messages handed to the page after each frame.
class BrowserGame {
public:
    // The saved game lives in `dataDir` (the browser's storage, mounted there by the worker).
    BrowserGame(uint64_t seed, int fps, std::string dataDir);
    ~BrowserGame();

    // Opens the data directory and starts the game; false with the reason.
    bool Open(std::string& error);
    // One frame of the game; false once it cannot go on (Failure()).
    bool Step();
    // A tap of the page, with its answer: 200 done, 404 no such widget, 409 covered or disabled.
    int Tap(const std::string& id, const std::string* text);
    // The page is hidden (the app goes to the background on a phone: the board is saved, the
    // time played is counted) or shown again.
    void SetFocus(bool focused);
    // The messages of the frame just played, posted to the page.
    void Publish(bool tapped);
    std::string Failure() const;
    // Saves the progress and closes the store; the reason when it could not be stored.
    std::string Close();

private:
    session::SessionOptions mOptions;
    std::unique_ptr<session::Session> mSession;
    view::SceneMessages mMessages;
};

} // namespace quokka::browser
