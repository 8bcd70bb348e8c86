#include "Application.h"
#include "ufrmMain.h"

int main(int argc, char** argv) {
    TApplication App(argc, argv);
    TfrmMain frmMain;
    return App.Run(frmMain);
}
