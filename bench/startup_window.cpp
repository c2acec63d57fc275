// The yardstick for the panel's start-up: a minimal Qt Widgets program that shows one label and
// one button, draws them once into a picture and ends, as kiv-host does with the panel when
// asked for a screenshot. The window has the panel's size (148 x 304), so that both pictures
// cost the same to write. bench/startup_bench.sh times both.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    if (argc < 2) return 2;  // the picture's file
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Alerts")));
    layout->addWidget(new QPushButton(QStringLiteral("Refresh")));
    window.resize(148, 304);
    window.show();
    return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
