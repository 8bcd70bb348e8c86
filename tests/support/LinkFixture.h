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

// A link on a fresh pseudo-terminal whose handler records every delivery and
// answers like the scale at 12345 g.
class LinkFixture : public ::testing::Test {
protected:
    void Start(bool crudo) {
        enlace = std::make_unique<TThreadEnlace>(pty.PortName(), crudo, sistema);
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
