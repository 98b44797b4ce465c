// A window whose click handler loses memory, run under LeakSanitizer with the
// project's suppressions: the leak must be reported. Suppressions that match
// any stack through the toolkit's libraries would hide every leak of every
// handler, since each handler is called from inside them.
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

int* volatile lost = nullptr;

void LeakingHandler()
{
    lost = new int[100];
    lost = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPushButton button(QStringLiteral("Leak"));
    QObject::connect(&button, &QPushButton::clicked, &button, &LeakingHandler);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    return 0;
}
