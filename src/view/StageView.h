#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Object.h"

namespace quokka::engine {
class SceneObject;
}

namespace quokka::board {
class BallObj;
}

namespace quokka::view {

// What a front end draws of the game besides its widgets, read from the running game on the
// main thread: the board's bodies every frame; its holes, basket, catch-all, fever and music
// when the scene changes; the sounds as they play. The front end formats it and never reads
// the game's components itself.
class StageView {
public:
    struct Ball {
        int id;
        bool cash;
        engine::Vec3 position;
    };
    // The board's bodies at one moment.
    struct Bodies {
        double t = 0;
        bool hasDisc = false;
        engine::Vec3 discPosition;
        engine::Quat discRotation;
        std::vector<Ball> balls;
    };
    struct Hole {
        int ratio = -1;      // -1 when the disc lists no hole there
        bool placed = false; // a hole is there; its position is in the disc's own space
        engine::Vec3 position;
    };
    struct Music {
        std::string clip; // empty when nothing plays
        bool loop = false, mute = false;
        int plays = 0;
    };
    // The board's shapes as its colliders have them, so that a front end draws the board the
    // physics plays on. Lengths in metres; positions in the disc's own space.
    struct Geometry {
        float discRadius = 0;
        float openingRadius = 0; // the middle opening over the basket
        float thickness = 0;     // the disc's top face is at y = 0
        float holeRadius = 0;
        std::vector<engine::Vec3> holeCentres;  // in the order of the holes' list
        float ballRadius = 0;                   // 0 when the scene has no ball template
        std::optional<engine::Vec3> basketSize; // the basket's trigger box
    };
    // The rest of the board, which changes with play, not with motion.
    struct Scene {
        bool hasHoles = false; // the disc turns holes (its motor is there)
        std::vector<Hole> holes;
        std::optional<engine::Vec3> basket, catchAll; // world positions
        bool fever = false;
        std::optional<Music> music;
        std::optional<Geometry> geometry; // when the scene has a disc made as a disc
    };

    StageView();
    ~StageView();

    // The disc's pose and every ball, stamped with the game time.
    Bodies CaptureBodies(double gameTime);
    Scene CaptureScene();
    // The sounds the game played since the last call, oldest first; the first call starts
    // from now, so a front end joining late hears what comes next, not the whole past.
    std::vector<std::string> NewSounds();

    // A reel's window shows only the icon inside it.
    static bool ClipsItsChildren(const engine::SceneObject& object);

private:
    engine::SceneObject* Disc();

    engine::Ref<engine::SceneObject> mDisc, mBallRoot, mBasket, mCatchAll;
    // The balls' own components by instance id.
    std::unordered_map<int, engine::Ref<board::BallObj>> mBallObjs;
    size_t mSoundsSeen = 0;
    bool mSoundsStarted = false;
};

} // namespace quokka::view
