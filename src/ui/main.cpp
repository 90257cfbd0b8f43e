/*
 * Reads the command line first and returns at once if that settled the exit status; otherwise
 * starts Qt, shows the form, hands it the named files and runs the event loop.
 */
#include "Main.h"
#include "Application.h"
#include "StartUp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    CommandLine line = ReadCommandLine(argc, argv);
    if (line.exitStatus)
        return *line.exitStatus;
    // QApplication keeps using the count and the array, so both are declared before it and outlive
    // it. The closing null is not counted.
    int qtCount = static_cast<int>(line.qtArguments.size()) - 1;
    const std::unique_ptr<QApplication> application =
        StartApplication(qtCount, line.qtArguments.data());
    SetUpApplication(*application);
    TForm1 form;
    Form1 = &form;
    form.show();
    // "Open with": the files are inspected once the window is up, as a drop.
    std::vector<FileName> files;
    for (const std::string& name : line.files)
        files.push_back(NameOfBytes(AbsoluteName(name)));
    form.InspectNamedFiles(std::move(files));
    const int code = QApplication::exec();
    Form1 = nullptr;
    return code;
}
