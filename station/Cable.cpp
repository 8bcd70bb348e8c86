/*
 * Each cable turns a pull and a plug-back into what its line needs, handed out behind the Cable
 * interface. The virtual pair stops the runtime and later moves and restarts it, TCP acts on the
 * port alone, and a serial line does nothing here. The pair, port and runtime are held by
 * reference and must outlive the cable.
 */
#include "Cable.h"

#include "TcpPort.h"
#include "VirtualPair.h"

namespace {

class PairCable final : public Cable {
public:
    PairCable(VirtualPair& pair, ScaleRuntime& runtime) : FPair(pair), FRuntime(runtime) {}

    Outcome Pull() override {
        // Taken before Stop, which would make it false; PlugBack restarts only a scale that ran at
        // the pull.
        FResume = FRuntime.Running();
        // The link reads our end: it goes before the end does.
        FRuntime.Stop();
        FPair.Unplug();
        return {};
    }

    Outcome PlugBack() override {
        try {
            FPair.Plug();
        } catch (const EVirtualPair& e) {
            // FResume is untouched here, so a later attempt can still resume the scale.
            return {false, "can't plug back: " + e.Message()};
        }
        FRuntime.MoveTo({FPair.HostEnd(), FPair.HostEnd(), FRuntime.Location().path});
        if (!FResume) return {};
        return FRuntime.Start();
    }

    void StayStopped() override { FResume = false; }

private:
    VirtualPair& FPair;
    ScaleRuntime& FRuntime;
    bool FResume = false;
};

class ListenerCable final : public Cable {
public:
    explicit ListenerCable(TcpPort& port) : FPort(port) {}

    Outcome Pull() override {
        FPort.Unplug();
        return {};
    }

    Outcome PlugBack() override {
        try {
            FPort.Plug();
        } catch (const ETcpPort& e) {
            return {false, "can't plug back: " + e.Message()};
        }
        return {};
    }

private:
    TcpPort& FPort;
};

class QuietCable final : public Cable {
public:
    Outcome Pull() override { return {}; }
    Outcome PlugBack() override { return {}; }
};

}  // namespace

std::unique_ptr<Cable> VirtualCable(VirtualPair& pair, ScaleRuntime& runtime) {
    return std::make_unique<PairCable>(pair, runtime);
}

std::unique_ptr<Cable> TcpCable(TcpPort& port) { return std::make_unique<ListenerCable>(port); }

std::unique_ptr<Cable> SerialCable() { return std::make_unique<QuietCable>(); }
