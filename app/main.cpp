/*
 * Creates the application before its main form, runs it, and reports an ENoDisplay with status 1.
 */
#include "Application.h"
#include "ufrmMain.h"

#include <cstdio>

int main(int argc, char** argv) {
    try {
        TApplication App(argc, argv);
        TfrmMain frmMain;
        return App.Run(frmMain);
    } catch (const ENoDisplay& error) {
        std::fputs(error.what(), stderr);
        return 1;
    }
}
