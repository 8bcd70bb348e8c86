#pragma once

#include "OpenFiles.h"
#include "RecordingPort.h"
#include "uEnlace.h"

#include <gtest/gtest.h>
#include <string>

// Opens `port` and expects the refusal "Error en <port>" with nothing left open.
inline void ExpectRefused(const std::string& port) {
    SCOPED_TRACE(port);
    const int before = OpenDescriptors();
    RecordingPort sistema;
    try {
        TThreadEnlace enlace(port, true, sistema);
        ADD_FAILURE() << "opened";
    } catch (const EThreadEnlace& e) {
        EXPECT_EQ(e.Message(), "Error en " + port);
    }
    EXPECT_EQ(sistema.opens.load(), sistema.closes.load());
    EXPECT_EQ(sistema.polls.load(), 0) << "a worker ran";
    EXPECT_EQ(OpenDescriptors(), before);
}
