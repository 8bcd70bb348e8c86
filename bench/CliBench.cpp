#include "CliBench.h"

#include <stdexcept>
#include <thread>

// Its standard error is a pipe of ours, so that its "port lost" lines don't
// break into the table; they are few enough never to fill the pipe.
BancoCli::BancoCli() : FProceso({SIMBALANZA_CLI_EXE, "--port", FPty.PortName(), "--weight", "12.345"}, true) {
    const auto listo = FProceso.ReadLine();
    if (!listo || listo->rfind("ready ", 0) != 0) throw std::runtime_error("simbalanza-cli did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

BancoCli::~BancoCli() {
    // Asked as a user would; ChildProcess kills it if it doesn't end.
    FProceso.Send("quit\n");
    FProceso.Wait();
}

bool BancoCli::Orden(const std::string& linea) {
    if (!FProceso.Send(linea + "\n")) return false;
    const auto respuesta = FProceso.ReadLine();
    return respuesta && respuesta->rfind("ok ", 0) == 0;
}
