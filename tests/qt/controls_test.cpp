// The desktop program's own controls, as real widgets on the offscreen platform.
#include "qt/controls.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include "qt_test_support.h"

using kvd::CheckList;
using kvd::CustomButton;
using kvd::DropEdit;

// Each private slot is one test that QTEST_MAIN runs in turn; a slot with a _data twin runs once
// for each row that the twin adds.
class ControlsTest : public QObject {
    Q_OBJECT

  public:
    // QTEST_MAIN calls initMain before it makes the QApplication, so the XDG folders already point
    // into a temporary folder when Qt first reads them.
    static void initMain() { kvd::test::UsePrivateUserFolders(); }

  private:
    // A list whose rows are invalid where `invalid` has a 1; it records the hook's calls.
    struct ListFixture {
        // Holds one row per character of `invalid`, so an empty string gives a list with no rows.
        CheckList list;
        // Holds the rows that were passed to the hook, in call order.
        QList<int> hookRows;
        // Holds whether each hooked row's box was already ticked when the hook ran, which lets a
        // test tell whether the hook runs before or after the toggle.
        QList<bool> checkedAtHook;
        // The hook captures `this`, so the fixture must stay where it was built; each test
        // constructs it in place and never copies or moves it.
        explicit ListFixture(const QString& invalid) {
            QStringList names;
            for (int row = 0; row < invalid.size(); ++row)
                names << QStringLiteral("LOG%1").arg(row);
            list.resize(240, 220);
            // The first predicate answers true for rows marked '1', and the tests expect exactly
            // those rows to stay unticked and disabled.
            list.Setup(
                {"Select", "file name", "size"}, names,
                [invalid](int row) { return invalid[row] == QLatin1Char('1'); },
                [this](int row) {
                    hookRows << row;
                    checkedAtHook << list.IsChecked(row);
                });
            // Shown, so that the boxes get real geometry and the clicks and scroll bar act on a
            // laid-out list.
            list.show();
        }
        // Gives one character per row, '1' for ticked, e.g. "1011" when only row 1 is clear.
        QString Checks() const {
            QString marks;
            for (int row = 0; row < list.RowCount(); ++row)
                marks += list.IsChecked(row) ? '1' : '0';
            return marks;
        }
        void Click(int row) {
            QCheckBox* box = list.CheckBox(row);
            // Clicks the middle of the box widget itself, so the toggle goes through Qt's mouse
            // handling, as a user's click would, and not through a setter.
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        }
    };

    // Converting to RGB32 makes pixelColor comparisons independent of the grab's pixel format and
    // alpha.
    static QImage Grab(QWidget& widget) {
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Used to prove that the text colour appears somewhere in a rendering without depending on
    // where the font places its glyphs.
    static bool HasColour(const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour) return true;
        return false;
    }

  private slots:
    void selectAllLeavesInvalidRowsAlone_data() {
        QTest::addColumn<QString>("invalid");
        QTest::addColumn<bool>("state");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("checks");
        // Rows 1 and 4 are invalid, so ticking all leaves them '0'; in these rows the expected
        // answer is 1 only when some box ended up ticked.
        QTest::newRow("mixed, tick") << "0100100000" << true << 1 << "1011011111";
        QTest::newRow("only invalid, tick") << "1111111111" << true << 0 << "0000000000";
        QTest::newRow("mixed, clear") << "0100100000" << false << 0 << "0000000000";
        QTest::newRow("no rows") << "" << true << 0 << "";
    }
    void selectAllLeavesInvalidRowsAlone() {
        QFETCH(QString, invalid);
        QFETCH(bool, state);
        QFETCH(int, answer);
        QFETCH(QString, checks);
        ListFixture fixture(invalid);
        // Clearing is tested from a fully ticked list, so that the clear has something to undo.
        if (!state) fixture.list.SetAllChecks(true);
        QCOMPARE(fixture.list.SetAllChecks(state), answer);
        QCOMPARE(fixture.Checks(), checks);
        QVERIFY(fixture.hookRows.isEmpty());  // only a click of the user calls the hook
    }

    void clickOnInvalidRowTicksNothing() {
        ListFixture fixture("0001");
        // Row 3 is the only invalid row in "0001".
        fixture.Click(3);
        QCOMPARE(fixture.Checks(), QStringLiteral("0000"));
        // A disabled widget receives no mouse events, so the click above neither toggles the box
        // nor reaches the hook.
        QVERIFY(!fixture.list.CheckBox(3)->isEnabled());
        QVERIFY(fixture.hookRows.isEmpty());
    }

    // Row 3 is clicked on (the hook sees true), select-all ticks the rest without calling the
    // hook, and the click on row 5 clears it (the hook sees false).
    void clickCallsTheHookAfterTheBoxToggled() {
        ListFixture fixture("0000000000");
        fixture.Click(3);
        fixture.list.SetAllChecks(true);
        fixture.Click(5);  // clearing one row after select-all
        QCOMPARE(fixture.hookRows, (QList<int>{3, 5}));
        QCOMPARE(fixture.checkedAtHook, (QList<bool>{true, false}));
        QCOMPARE(fixture.Checks(), QStringLiteral("1111101111"));
        // CheckedRows lists the ticked rows in ascending order and leaves out row 5.
        QCOMPARE(fixture.list.CheckedRows(), (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
    }

    void refillingReplacesRowsAndBoxes() {
        ListFixture fixture("0000");
        fixture.list.SetAllChecks(true);
        // Refilling with two names drops the four old rows; the new boxes start unticked even
        // though every old box was ticked.
        fixture.list.FillRows({"A", "B"});
        QCOMPARE(fixture.list.RowCount(), 2);
        QCOMPARE(fixture.Checks(), QStringLiteral("00"));
        QCOMPARE(fixture.list.CellText(1, 1), QStringLiteral("B"));
        // A row past the end has no box, so CheckBox answers nullptr rather than a stale widget.
        QCOMPARE(fixture.list.CheckBox(2), nullptr);
    }

    void boxesFollowTheirRowsAndTheWheelDoesNotScroll() {
        ListFixture fixture(QString(20, '0'));
        // Twenty rows cannot fit into 120 pixels of height, so the list must scroll; the check
        // below makes sure of that before the wheel is tried.
        fixture.list.resize(240, 120);
        QScrollBar* bar = fixture.list.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QPoint centre = fixture.list.viewport()->rect().center();
        // An angle delta of −240 is two notches of the wheel towards the user, which would scroll
        // down if the list let it.
        QWheelEvent wheel(centre, fixture.list.viewport()->mapToGlobal(centre), {}, {0, -240},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(fixture.list.viewport(), &wheel);
        // The bar is still at the top, so the wheel event sent to the viewport did not scroll.
        QCOMPARE(bar->value(), 0);
        // Scrolled by the bar, row 0 goes under the header and its box with it.
        bar->setValue(bar->maximum());
        // QTRY_VERIFY polls, because the boxes may be moved in a later event after the scroll; row
        // 0's box must be either hidden or above the viewport's top.
        QTRY_VERIFY(!fixture.list.CheckBox(0)->isVisibleTo(&fixture.list) ||
                    fixture.list.CheckBox(0)->mapTo(fixture.list.viewport(), QPoint(0, 0)).y() < 0);
        const QRect lastRow = fixture.list.visualItemRect(fixture.list.topLevelItem(19));
        // After scrolling to the end, the last box sits kCheckBoxLeft pixels right of its row's
        // left edge and one pixel below its top.
        QTRY_COMPARE(fixture.list.CheckBox(19)->mapTo(fixture.list.viewport(), QPoint(0, 0)),
                     QPoint(lastRow.left() + CheckList::kCheckBoxLeft, lastRow.top() + 1));
    }

    void buttonColoursInEachState_data() {
        // Each row gives a look, the fill colour expected away from the text, and the text colour
        // expected somewhere in the button.
        QTest::addColumn<CustomButton::Look>("look");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");
        QTest::newRow("disabled") << CustomButton::Look::Disabled << QColor(236, 236, 236)
                                  << QColor(165, 165, 165);
        QTest::newRow("pressed") << CustomButton::Look::Pressed << QColor(255, 175, 175)
                                 << QColor(0, 0, 0);
        QTest::newRow("hover") << CustomButton::Look::Hover << QColor(0, 154, 154)
                               << QColor(245, 245, 245);
        QTest::newRow("focus") << CustomButton::Look::Focus << QColor(34, 34, 34)
                               << QColor(255, 255, 255);
        QTest::newRow("normal") << CustomButton::Look::Normal << QColor(101, 101, 101)
                                << QColor(255, 255, 255);
    }
    void buttonColoursInEachState() {
        QFETCH(CustomButton::Look, look);
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        QWidget window;
        window.resize(200, 100);
        auto* other = new QPushButton("x", &window);  // takes the focus unless the test wants it
        other->move(0, 60);
        auto* button = new CustomButton(&window);
        button->setGeometry(0, 0, 120, 50);
        // A large bold font gives the "I" enough solid pixels that its exact text colour survives
        // antialiasing.
        QFont big = button->font();
        big.setPixelSize(40);
        big.setBold(true);
        button->setFont(big);
        button->SetTexts("I", "I");
        window.show();
        window.activateWindow();
        // Focus can only be given inside an active window, so the test waits for activation before
        // handing focus around.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // With focus on the other button, only the Focus case below moves it to the button under
        // test.
        other->setFocus();
        switch (look) {
            case CustomButton::Look::Disabled:
                button->setEnabled(false);
                break;
            case CustomButton::Look::Pressed:
                // setDown shows the pressed look without any mouse input.
                button->setDown(true);
                break;
            case CustomButton::Look::Hover: {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
                QApplication::sendEvent(button, &enter);
                // Hover starts only after the pointer has rested, so the test polls for it instead
                // of checking at once.
                QTRY_VERIFY(button->IsHovering());
                break;
            }
            case CustomButton::Look::Focus:
                button->setFocus();
                break;
            case CustomButton::Look::Normal:
                break;
        }
        QCOMPARE(button->CurrentLook(), look);
        const QImage image = Grab(*button);
        // Both sample points lie inside the 120 × 50 button, apart from the centred text and off
        // the outer edge that the pressed look draws sunken.
        QCOMPARE(image.pixelColor(4, 25), fill);
        QCOMPARE(image.pixelColor(115, 45), fill);
        QVERIFY(HasColour(image, text));
        if (look == CustomButton::Look::Pressed) {
            QCOMPARE(image.pixelColor(10, 0), QColor(160, 160, 160));  // sunken top edge
            QCOMPARE(image.pixelColor(0, 10), QColor(160, 160, 160));
        }
    }

    void hoverNeedsTheRestAndEndsOnLeave() {
        CustomButton button;
        button.resize(80, 30);
        button.show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
        // QTRY_VERIFY below then polls until hover begins or its timeout passes.
        QVERIFY(!button.IsHovering());  // not before the pointer has rested
        QTRY_VERIFY(button.IsHovering());
        // A plain Leave event is enough to end hover at once, with no waiting.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(!button.IsHovering());
    }

    void disabledButtonDrawsItsSecondText() {
        // Each call builds and grabs a fresh button, so the images compare whole renderings pixel
        // by pixel.
        auto render = [](const QString& enabledText, const QString& disabledText, bool enabled) {
            CustomButton button;
            button.resize(120, 30);
            button.SetTexts(enabledText, disabledText);
            button.setEnabled(enabled);
            return Grab(button);
        };
        // A disabled button with "connecting" as its second text looks exactly like one whose both
        // texts are "connecting".
        QCOMPARE(render("Update", "connecting", false), render("connecting", "connecting", false));
        QVERIFY(render("Update", "connecting", false) != render("Update", "Update", false));
        // An enabled button ignores its second text.
        QCOMPARE(render("Update", "connecting", true), render("Update", "Update", true));
    }

    void dropPutsTheFirstPathWhole_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("expected");  // index into dropped; -1: text unchanged
        QTest::newRow("three files") << QStringList{"a.FPT", "b.FPT", "c.mem"} << 0;
        QTest::newRow("a folder") << QStringList{"logs/"} << 0;
        // With 200 + 1 + 120 + 4 characters after the temporary folder's path, the path is longer
        // than 259 characters and must still arrive untruncated.
        QTest::newRow("a path beyond 259 characters")
            << QStringList{QString(200, 'd') + "/" + QString(120, 'f') + ".FPT"} << 0;
        QTest::newRow("a web address") << QStringList{"http://example.invalid/x.FPT"} << -1;
    }
    void dropPutsTheFirstPathWhole() {
        QFETCH(QStringList, dropped);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QList<QUrl> urls;
        QStringList paths;
        for (const QString& name : dropped) {
            // A web address goes in as a URL as it stands and is never made on disk.
            if (name.startsWith("http:")) {
                urls << QUrl(name);
                paths << name;
                continue;
            }
            // Only folders are created; the file names stay nonexistent, yet the edit is still
            // expected to take the first one.
            QString path = dir.filePath(name);
            // A trailing slash marks a folder: it is created, and the slash is removed so that
            // neither the URL nor the expected text ends in a separator.
            if (path.endsWith('/')) {
                QDir().mkpath(path);
                path.chop(1);
            }
            urls << QUrl::fromLocalFile(path);
            // The expected text is the cleaned path in the platform's own separators.
            paths << QDir::toNativeSeparators(QDir::cleanPath(path));
        }
        DropEdit edit;
        // A starting text makes it visible when a drop leaves the edit unchanged.
        edit.setText("before");
        QMimeData data;
        data.setUrls(urls);
        // As a drag from the desktop delivers it: the entry first, then the drop.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
        // Only the first URL counts, so three dropped files give the first file's path.
        QCOMPARE(edit.text(), expected < 0 ? QStringLiteral("before") : paths[expected]);
    }
};

// Because the Q_OBJECT class is defined in this source file, the included moc output supplies its
// meta-object.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
