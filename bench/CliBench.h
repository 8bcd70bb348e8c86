#pragma once

#include "ChildProcess.h"
#include "PtyPair.h"

#include <string>

// The real simbalanza-cli answering on one pseudo-terminal whose master end
// the benchmark holds as the host, as it holds the window's.
class BancoCli {
public:
    // Started with the window's weight, and answering once this returns;
    // throws when it doesn't start.
    BancoCli();
    ~BancoCli();

    int Host() const { return FPty.Host(); }
    void CerrarHost() { FPty.CloseHost(); }
    int Pid() const { return FProceso.Pid(); }
    // One command on its standard input; true when it answered "ok ...".
    bool Orden(const std::string& linea);

private:
    PtyPair FPty;
    ChildProcess FProceso;
};
