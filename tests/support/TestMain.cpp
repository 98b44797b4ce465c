// The one entry point of the window test programs: the application object
// the program itself uses (its title, its exception report), fonts measured
// at 96 dots per inch as the forms were drawn, and a direct route to the
// loopback test servers whatever proxy the environment names.
#include "platform/Application.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    platform::Application app(argc, argv);
    app.SetTitle(QStringLiteral("Kestrane"));
    const std::unique_ptr<QObject> test = testsupport::MakeTestObject();
    try {
        return QTest::qExec(test.get(), argc, argv);
    } catch (const testsupport::ControlMissing&) {
        // Reported as the failing test's message; the run cannot go on
        // without the window it was written for.
        return 1;
    }
}
