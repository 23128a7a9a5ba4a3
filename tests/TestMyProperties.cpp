/*
 * Checks the string-backed getters and setters of MyProperties: how integer text is parsed and
 * when the fallback is used, the text putInt and putBoolean write, a present key versus a default,
 * and the layout store writes for the four window position keys. Each data function builds rows
 * that the slot of the same name fetches by column name. Each row works on a fresh table under the
 * key "k", so no row sees another's entries.
 */
#include "Constant.h"
#include "MyProperties.h"

#include <QBuffer>
#include <QtTest>

#include <limits>

class TestMyProperties : public QObject
{
    Q_OBJECT

private slots:
    void getInt_data();
    void getInt();
    void getIntMissingKey_data();
    void getIntMissingKey();
    void putInt_data();
    void putInt();
    void getBoolean_data();
    void getBoolean();
    void putBoolean();
    void getAndPut();
    void storedPositions();
};

void TestMyProperties::getInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // getInt gets this same 42 as its default, so a row that expects 42 means the text was
    // rejected. Only an optional minus followed by ASCII digits within int range parses. "+5", any
    // blank, a trailing letter, full-width or Arabic-Indic digits and values just past either end
    // of int all give 42, while leading zeros and "-0" are accepted.
    const int fallback = 42;

    QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
    // 2147483648 is max() + 1 and -2147483649 is min() - 1; both must fall back instead of
    // wrapping round.
    QTest::newRow("above range") << "2147483648" << fallback;
    QTest::newRow("below range") << "-2147483649" << fallback;
    QTest::newRow("far above range") << "99999999999999999999999" << fallback;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("many leading zeros") << "-00000000000000000000012" << -12;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("plus") << "+5" << fallback;
    QTest::newRow("minus alone") << "-" << fallback;
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("trailing blank") << "12 " << fallback;
    QTest::newRow("leading blank") << " 12" << fallback;
    QTest::newRow("two numbers") << "1 2" << fallback;
    QTest::newRow("letter") << "12a" << fallback;
    QTest::newRow("full-width digits") << QString::fromUtf16(u"\uff11\uff12") << fallback;
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf16(u"\u0663") << fallback;
}

void TestMyProperties::getInt()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    MyProperties table;
    table.put(QStringLiteral("k"), text);
    QCOMPARE(table.getInt(QStringLiteral("k"), 42), expected);
}

void TestMyProperties::getIntMissingKey_data()
{
    QTest::addColumn<int>("fallback");
    QTest::newRow("zero") << 0;
    QTest::newRow("smallest") << std::numeric_limits<int>::min();
    QTest::newRow("largest") << std::numeric_limits<int>::max();
}

void TestMyProperties::getIntMissingKey()
{
    QFETCH(int, fallback);
    MyProperties table;
    // Another key is present, so the lookup misses in a non-empty table; the fallback comes back
    // unchanged even at both ends of int.
    table.put(QStringLiteral("other"), QStringLiteral("5"));
    QCOMPARE(table.getInt(QStringLiteral("k"), fallback), fallback);
}

void TestMyProperties::putInt_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("negative") << -40 << "-40";
    QTest::newRow("positive") << 1280 << "1280";
    QTest::newRow("smallest") << std::numeric_limits<int>::min() << "-2147483648";
    QTest::newRow("largest") << std::numeric_limits<int>::max() << "2147483647";
}

void TestMyProperties::putInt()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    MyProperties table;
    // Putting 1 first shows that a second putInt replaces the stored text rather than adding to
    // it. The result is read back both raw through get and parsed through getInt.
    table.putInt(QStringLiteral("k"), 1);
    table.putInt(QStringLiteral("k"), value);
    QCOMPARE(table.get(QStringLiteral("k"), QString()), text);
    QCOMPARE(table.getInt(QStringLiteral("k"), 42), value);
}

void TestMyProperties::getBoolean_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    // The fallback is used only when the key is absent. A present value gives true only for the
    // exact lowercase "true", so "TRUE", "1" and an empty string give false even with a true
    // fallback.
    QTest::newRow("missing, true") << false << "" << true << true;
    QTest::newRow("missing, false") << false << "" << false << false;
    QTest::newRow("true") << true << "true" << false << true;
    QTest::newRow("other case") << true << "TRUE" << true << false;
    QTest::newRow("empty") << true << "" << true << false;
    QTest::newRow("one") << true << "1" << true << false;
}

void TestMyProperties::getBoolean()
{
    QFETCH(bool, present);
    QFETCH(QString, text);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    MyProperties table;
    if (present)
        table.put(QStringLiteral("k"), text);
    QCOMPARE(table.getBoolean(QStringLiteral("k"), fallback), expected);
}

void TestMyProperties::putBoolean()
{
    MyProperties table;
    table.putBoolean(QStringLiteral("yes"), true);
    table.putBoolean(QStringLiteral("no"), false);
    QCOMPARE(table.get(QStringLiteral("yes"), QString()), QStringLiteral("true"));
    QCOMPARE(table.get(QStringLiteral("no"), QString()), QStringLiteral("false"));
    QCOMPARE(table.getBoolean(QStringLiteral("yes"), false), true);
    QCOMPARE(table.getBoolean(QStringLiteral("no"), true), false);
}

void TestMyProperties::getAndPut()
{
    MyProperties table;
    // Storing a null QString still makes "k" present, so get returns it instead of the default
    // "d". Writing "v" over it keeps a single entry.
    QCOMPARE(table.get(QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    table.put(QStringLiteral("k"), QString());
    QCOMPARE(table.get(QStringLiteral("k"), QStringLiteral("d")), QString());
    table.put(QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(table.get(QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("v"));
    QCOMPARE(table.size(), 1);
}

void TestMyProperties::storedPositions()
{
    MyProperties table;
    table.putInt(Constant::DESKTOP_SHELL_X_POSITION, 0);
    table.putInt(Constant::DESKTOP_SHELL_Y_POSITION, std::numeric_limits<int>::max());
    table.putInt(Constant::TALK_SHELL_X_POSITION, -40);
    table.putInt(Constant::TALK_SHELL_Y_POSITION, std::numeric_limits<int>::min());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Every line ends in CR LF, so splitting on LF leaves a CR on each piece and an empty last
    // piece. The comment, a date line starting with '#', four entries and that empty tail make 7.
    table.store(buffer, QStringLiteral("Configration Infomation"));
    QList<QByteArray> lines = buffer.data().split('\n');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.takeFirst(), QByteArray("#Configration Infomation\r"));
    QVERIFY(lines.takeFirst().startsWith('#'));
    // The entries come out in a fixed order that differs from the order they were put, talk shell
    // keys first.
    QCOMPARE(lines,
             QList<QByteArray>({ "talkShell.x=-40\r", "talkShell.y=-2147483648\r",
                                 "desktopShell.y=2147483647\r", "desktopShell.x=0\r" }));
}

// Generates main for a run without a GUI application; the moc include supplies the meta-object
// code for the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestMyProperties)
#include "TestMyProperties.moc"
