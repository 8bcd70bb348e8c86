#pragma once

#include "MainThread.h"
#include "PtyPair.h"
#include "RecordingPort.h"
#include "uEnlace.h"
#include "uPeso.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Both ways the link can wait between reads, for suites that run each case
// under both: the window's poll and the command-line program's wait.
inline const TEspera Esperas[] = {TEspera::Sondeo, TEspera::Puerto};
inline std::string EsperaName(const ::testing::TestParamInfo<TEspera>& info) {
    return info.param == TEspera::Sondeo ? "Polling" : "Waiting";
}

// A link on a fresh pseudo-terminal, waiting as the parameter says, whose
// handler records every delivery and answers like the scale at 12345 g.
class LinkFixture : public ::testing::TestWithParam<TEspera> {
protected:
    void Start(bool crudo) {
        enlace = std::make_unique<TThreadEnlace>(pty.PortName(), crudo, sistema, LineSettings{}, GetParam());
        // The owner may already have let go of the pointer while the link is being destroyed.
        enlace->OnRecibir([this, propio = enlace.get()](TThreadEnlace* sender, std::string dato,
                                                         std::string& respuesta) {
            EXPECT_EQ(sender, propio);
            EXPECT_TRUE(respuesta.empty());
            EXPECT_TRUE(IsMainThread());
            entregas.push_back(dato);
            respuesta = Responder(dato, 12345);
        });
    }

    // Sends `bytes` and plays the main thread until the worker has read them.
    void SendAndWaitForRead(const std::string& bytes) {
        const int before = sistema.reads.load();
        pty.Send(bytes);
        ASSERT_TRUE(PumpUntil([&] { return sistema.reads.load() > before; }));
        PumpFor(std::chrono::milliseconds(20));
    }

    PtyPair pty;
    RecordingPort sistema;
    std::unique_ptr<TThreadEnlace> enlace;
    std::vector<std::string> entregas;
};
