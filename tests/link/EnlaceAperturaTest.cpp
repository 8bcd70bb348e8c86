// Opening a link: refused ports leave nothing behind, a held port is refused,
// and a destroyed link gives back its port and every descriptor.
#include "ExpectRefused.h"
#include "OpenFiles.h"
#include "PtyPair.h"
#include "Wine.h"
#include "uEnlace.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(Apertura, PortsThatCantBeOpenedAreRefusedByName) {
    PtyPair pty;
    ExpectRefused("COM42");
    ExpectRefused("noexiste");
    ExpectRefused("");
    // The device prefix is always added; Wine alone folds \\.\\\.\COMn into \\.\COMn.
    if (!UnderWine()) ExpectRefused(pty.DevicePath());
    ExpectRefused("null");  // Linux: opens, but is no serial line
    ExpectRefused("NUL");   // Windows: the same
}

TEST(Apertura, APortHeldByAnotherLinkIsRefused) {
    if (UnderWine()) GTEST_SKIP() << "Wine doesn't make serial opens exclusive: runs on real Windows only";
    PtyPair pty;
    TThreadEnlace primero(pty.PortName(), true);
    ExpectRefused(pty.PortName());
}

TEST(Apertura, DestroyingTheLinkFreesThePortAndEveryDescriptor) {
    PtyPair pty;
    const int before = OpenDescriptors();
    for (int i = 0; i < 4; ++i) {
        const TEspera espera = i % 2 ? TEspera::Puerto : TEspera::Sondeo;
        auto enlace = std::make_unique<TThreadEnlace>(pty.PortName(), true, SystemSerialPort(), LineSettings{}, espera);
        EXPECT_GT(OpenDescriptors(), before);
        enlace.reset();
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

}  // namespace
