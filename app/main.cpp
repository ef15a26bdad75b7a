// Zentavo's program entry. The main window and the reading cycle come with
// the user interface; for now the program starts, shows its empty frame and
// answers --version.

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Zentavo V1.63\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zentavo V1.63"));
    window.resize(610, 400);
    window.show();
    return app.exec();
}
