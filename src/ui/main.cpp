#include "Main.h"
#include "Application.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    SetUpApplication(application);
    TForm1 form;
    Form1 = &form;
    form.show();
    const int code = QApplication::exec();
    Form1 = nullptr;
    return code;
}
