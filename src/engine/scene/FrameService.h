#pragma once
#include <vector>

namespace quokka::engine {

class SceneObject;

// A part of the engine built on the scene (the physics world, web transfers) that the frame
// loop drives without knowing it: the part defines one instance at namespace scope, which
// registers itself, and the loop calls every registered service at fixed points.
class FrameService {
public:
    // The order in which the loop calls the services at each point: transfers are aborted
    // before the physics world goes.
    enum class Rank { Transfers, Physics };

    explicit FrameService(Rank rank);
    virtual ~FrameService();
    FrameService(const FrameService&) = delete;
    FrameService& operator=(const FrameService&) = delete;

    // After each fixed step's FixedUpdate pass, before the fixed-step hook.
    virtual void FixedStep(float) {}
    // After the Update pass, before the frame tasks: finished work wakes the tasks awaiting it.
    virtual void AfterUpdate() {}
    // A transform got another parent: colliders may belong to other bodies now.
    virtual void HierarchyChanged() {}
    // An object and its children are being destroyed: they leave at once, not at the end
    // of the frame.
    virtual void ObjectRemoved(SceneObject*) {}
    // Engine::Reset, once every object is gone.
    virtual void Reset() {}

    // Every registered service, in the order of their ranks.
    static const std::vector<FrameService*>& All();

private:
    Rank mRank;
};

} // namespace quokka::engine
