// A second program on a port: holds a link on the port named by its argument
// and answers like the scale at 12345 g until its input closes. Prints
// "listo" once the port is open, or the error that refused it.
#include "Thread.h"
#include "uEnlace.h"
#include "uPeso.h"

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        TThreadEnlace enlace(argv[1], true);
        enlace.OnRecibir([](TThreadEnlace*, std::string dato, std::string& r) { r = Responder(dato, 12345); });
        std::printf("listo\n");
        std::fflush(stdout);
        for (;;) {
            pollfd p{0, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char c;
                if (::read(0, &c, 1) <= 0) break;
            }
            if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const EThreadEnlace& e) {
        std::printf("%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
