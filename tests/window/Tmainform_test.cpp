// Drives the real window over temporary program and text directories. Modal
// boxes are answered from a polling timer, so no case waits for a person.
#include "window/Tmainform.h"

#include "TextViewProbe.h"
#include "WindowFixture.h"
#include "window/ComparisonDialog.h"
#include "window/FamilyList.h"
#include "window/ResultTableModel.h"
#include "window/ScoreChart.h"
#include "window/SortHeaderView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace quillmark;
using namespace textviewprobe;
using namespace windowfixture;

namespace {

// What a modal box showed while it was up.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
    QString escapeButton;
};

// Answers every modal message box that comes up by pressing the button with
// the given caption (the default button when the caption is empty), or by a
// key or a close of its own.
class ModalAnswerer {
public:
    using Answer = std::function<void(QMessageBox*)>;

    explicit ModalAnswerer(QString buttonText, std::function<void()> whileShown = {})
        : m_buttonText(std::move(buttonText))
        , m_whileShown(std::move(whileShown)) {
        start();
    }

    explicit ModalAnswerer(Answer answer)
        : m_answer(std::move(answer)) {
        start();
    }

    const QList<SeenBox>& seen() const { return m_seen; }

private:
    void start() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        if (box->defaultButton() != nullptr)
            seen.defaultButton = box->defaultButton()->text();
        if (auto* escape = qobject_cast<QPushButton*>(box->escapeButton()))
            seen.escapeButton = escape->text();
        m_seen.append(seen);
        if (m_whileShown)
            m_whileShown();
        if (m_answer) {
            m_answer(box);
            // Whatever the answer did, the box must not stay up.
            if (box->isVisible())
                box->reject();
            return;
        }
        QAbstractButton* answer = box->defaultButton();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == m_buttonText)
                answer = button;
        }
        // A box without the expected button is still closed: a test fails, never hangs.
        if (answer == nullptr)
            box->reject();
        else
            answer->click();
    }

    QString m_buttonText;
    std::function<void()> m_whileShown;
    Answer m_answer;
    QTimer m_timer;
    QList<SeenBox> m_seen;
};

// The window with a hook at the point where the engine lets events through,
// which is where a person's stop press or close arrives during a run.
class ScriptedForm : public Tmainform {
public:
    using Tmainform::Tmainform;

    std::function<void()> onEvents;
    std::function<void()> onResultsChanged;
    /// Every counter the engine sets, in order: what it shows, whatever how
    /// often the window got to handle its events in between.
    QList<QPair<ProgressRow, QString>> counters;

    void setCounter(ProgressRow row, const QString& text) override {
        counters.append({row, text});
        Tmainform::setCounter(row, text);
    }
    QStringList countersOf(ProgressRow row) const {
        QStringList texts;
        for (const auto& [at, text] : counters)
            if (at == row && !text.isEmpty())
                texts.append(text);
        return texts;
    }
    void processEvents() override {
        if (onEvents)
            onEvents();
        Tmainform::processEvents();
    }
    void resultsChanged() override {
        if (onResultsChanged)
            onResultsChanged();
        Tmainform::resultsChanged();
    }
};

// Receives the URLs the window hands to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// A text whose words belong to it alone, so distinct seeds score 0 against
// each other and a copy scores 100.
QByteArray articleText(int seed) {
    QByteArray text;
    for (int line = 0; line < 8; ++line) {
        for (int word = 0; word < 10; ++word)
            text +=
                "w" + QByteArray::number(seed) + "x" + QByteArray::number(line * 10 + word) + ' ';
        text += "\r\n";
    }
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QStringList entryNames(const QString& directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                     QDir::Name);
}

QStringList logLines(const Tmainform& form) {
    return form.eLog->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Log lines are "<local time>-> <message>".
bool logHas(const Tmainform& form, const QString& message) {
    for (const QString& line : logLines(form)) {
        const qsizetype arrow = line.indexOf(QStringLiteral("-> "));
        if (arrow > 0 && line.mid(arrow + 3) == message)
            return true;
    }
    return false;
}

int logCount(const Tmainform& form, const QString& message) {
    int count = 0;
    for (const QString& line : logLines(form))
        count += line.endsWith(QStringLiteral("-> ") + message) ? 1 : 0;
    return count;
}

// The first half of articleText(seed) followed by the second half of
// articleText(other): with truncation off it shares some 40% of its windows
// with the first.
QByteArray halfArticle(int seed, int other) {
    const QByteArray first = articleText(seed);
    const QByteArray second = articleText(other);
    return first.left(first.size() / 2) + second.mid(second.size() / 2);
}

// Words `tag`first .. `tag`(last - 1), eight to a line, each line a sentence.
QByteArray sentences(const char* tag, int first, int last) {
    QByteArray text;
    for (int i = first; i < last; ++i) {
        text += tag + QByteArray::number(i);
        const bool lineEnd = (i - first) % 8 == 7 || i + 1 == last;
        text += lineEnd ? ". \r\n" : " ";
    }
    return text;
}

// The row of gResults that shows file `name`.
QModelIndex resultRow(const Tmainform& form, const QString& name) {
    const QAbstractItemModel* model = form.gResults->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, ResultTableModel::NameColumn);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

QString resultCell(const Tmainform& form, const QString& name, int column) {
    const QModelIndex row = resultRow(form, name);
    return row.siblingAtColumn(column).data().toString();
}

QStringList resultColumn(const Tmainform& form, int column) {
    QStringList values;
    const QAbstractItemModel* model = form.gResults->model();
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, column).data().toString();
    return values;
}

void doubleClickRow(Tmainform& form, const QModelIndex& index) {
    form.gResults->scrollTo(index);
    const QRect rect = form.gResults->visualRect(index);
    QVERIFY(rect.isValid());
    // As a mouse sends it: a click, then the double click and its release.
    QTest::mouseClick(form.gResults->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(form.gResults->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(form.gResults->viewport(), Qt::LeftButton, {}, rect.center());
}

/// Shows the window over `source`, compares without truncation or moving,
/// and opens the result page; false when the window could not be shown.
bool comparedOnResultPage(Tmainform& form, const QString& source, const QString& output) {
    if (!shownOver(form, source, output))
        return false;
    form.eLemma->setChecked(false);
    form.eDelFiles->setChecked(false);
    form.bGo->click();
    QTest::mouseClick(form.bResults, Qt::LeftButton);
    return true;
}

} // namespace

class TmainformTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_programDir;
    QString m_src;
    QString m_out;

    // A source directory of 3 distinct texts and a copy of the first, in the
    // standard layout (output = its subdirectory Result).
    void makeBatch() {
        QVERIFY(QDir().mkpath(m_src));
        writeFile(m_src + QStringLiteral("a.txt"), articleText(1));
        writeFile(m_src + QStringLiteral("b.txt"), articleText(2));
        writeFile(m_src + QStringLiteral("c.txt"), articleText(3));
        writeFile(m_src + QStringLiteral("d.txt"), articleText(1));
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Each case, and each row of a data-driven one, starts from empty directories.
        static int run = 0;
        const QString root = m_dir.path() + QLatin1Char('/') +
                             QString::fromLatin1(QTest::currentTestFunction()) +
                             QString::number(++run) + QLatin1Char('/');
        m_programDir = root + QStringLiteral("program/");
        m_src = root + QStringLiteral("texts/");
        m_out = m_src + QStringLiteral("Result/");
        QVERIFY(QDir().mkpath(m_programDir));
    }

    // ---- Start-up, profile and the percentage label

    void startsWithDefaultsWithoutProfile() {
        Tmainform form(m_programDir);
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark v.1.1"));
        QCOMPARE(form.size(), QSize(681, 586));
        QCOMPARE(form.eDirSrc->text(), m_programDir + QStringLiteral("Texts/"));
        QCOMPARE(form.eDirOut->text(), m_programDir + QStringLiteral("Texts/Result/"));
        QCOMPARE(form.eShingleLen->value(), 10);
        QCOMPARE(form.ePercent->value(), 20);
        QCOMPARE(form.sPercent->text(), QStringLiteral("20%"));
        QVERIFY(form.eLemma->isChecked());
        QVERIFY(!form.eCutHTML->isChecked());
        QVERIFY(!form.eUnmask->isChecked());
        QCOMPARE(form.unmask(), Unmask::Off);
        QVERIFY(form.eDelFiles->isChecked());
        QVERIFY(!form.eAgainstOutput->isChecked());
        QVERIFY(form.sStat1->text().isEmpty());
        QVERIFY(form.sStat2->text().isEmpty());
        QVERIFY(form.sStat3->text().isEmpty());
        QVERIFY(form.sRes->text().isEmpty());
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet1);
        QVERIFY(form.bGo->isEnabled());
        QVERIFY(!form.bSelect->isEnabled());
        QCOMPARE(form.bGo->text(), QStringLiteral("&Сравнить"));
    }

    void startsFromProfile() {
        writeFile(m_programDir + QStringLiteral("profile.ini"),
                  "[Config]\r\nDirSrc=/srv/in/\r\nDirOut=/srv/out/\r\nShingleLen=7\r\n"
                  "GoodPercent=150\r\nLemmatize=0\r\nCutHTML=1\r\nDelFiles=0\r\n"
                  "AgainstOutput=1\r\nUnmask=1\r\n");
        Tmainform form(m_programDir);
        QCOMPARE(form.eDirSrc->text(), QStringLiteral("/srv/in/"));
        QCOMPARE(form.eDirOut->text(), QStringLiteral("/srv/out/"));
        QCOMPARE(form.eShingleLen->value(), 7);
        QCOMPARE(form.ePercent->value(), 100);
        QCOMPARE(form.sPercent->text(), QStringLiteral("100%"));
        QVERIFY(!form.eLemma->isChecked());
        QVERIFY(form.eCutHTML->isChecked());
        QVERIFY(!form.eDelFiles->isChecked());
        QVERIFY(form.eAgainstOutput->isChecked());
        QVERIFY(form.againstOutput());
        QVERIFY(form.eUnmask->isChecked());
        QCOMPARE(form.unmask(), Unmask::On);
    }

    void controlsFollowDesign() {
        Tmainform form(m_programDir);
        QVERIFY(shown(form));

        // Every control is found under its own name.
        const QList<QPair<const char*, QWidget*>> controls{
            {"Panel1", form.Panel1},
            {"Label7", form.Label7},
            {"Label8", form.Label8},
            {"Label9", form.Label9},
            {"sHomePage", form.sHomePage},
            {"Pages", form.Pages},
            {"TabSheet1", form.TabSheet1},
            {"Panel4", form.Panel4},
            {"Label1", form.Label1},
            {"eDirSrc", form.eDirSrc},
            {"bSetSrcDir", form.bSetSrcDir},
            {"Label2", form.Label2},
            {"eDirOut", form.eDirOut},
            {"eAgainstOutput", form.eAgainstOutput},
            {"LabelTemplate", form.LabelTemplate},
            {"eTemplate", form.eTemplate},
            {"bTemplate", form.bTemplate},
            {"LabelCommon", form.LabelCommon},
            {"eCommonPercent", form.eCommonPercent},
            {"LabelArchive", form.LabelArchive},
            {"eArchive", form.eArchive},
            {"bCheckArchive", form.bCheckArchive},
            {"sArchive", form.sArchive},
            {"eDelFiles", form.eDelFiles},
            {"Label5", form.Label5},
            {"eShingleLen", form.eShingleLen},
            {"Label4", form.Label4},
            {"Label6", form.Label6},
            {"eLemma", form.eLemma},
            {"eCutHTML", form.eCutHTML},
            {"eUnmask", form.eUnmask},
            {"Label3", form.Label3},
            {"ePercent", form.ePercent},
            {"sPercent", form.sPercent},
            {"Panel3", form.Panel3},
            {"Label11", form.Label11},
            {"Status1", form.Status1},
            {"sStat1", form.sStat1},
            {"sProgress", form.sProgress},
            {"Status2", form.Status2},
            {"sStat2", form.sStat2},
            {"sProgress1", form.sProgress1},
            {"Status3", form.Status3},
            {"sStat3", form.sStat3},
            {"sRes", form.sRes},
            {"bSelect", form.bSelect},
            {"bGo", form.bGo},
            {"TabSheet3", form.TabSheet3},
            {"Label21", form.Label21},
            {"DirTree", form.DirTree},
            {"SpeedButton2", form.SpeedButton2},
            {"SpeedButton1", form.SpeedButton1},
            {"TabSheet4", form.TabSheet4},
            {"Label22", form.Label22},
            {"eLog", form.eLog},
            {"bBack", form.bBack},
            {"Panel2", form.Panel2},
        };
        for (const auto& [name, widget] : controls) {
            QVERIFY2(widget != nullptr, name);
            QCOMPARE(form.findChild<QWidget*>(QString::fromLatin1(name)), widget);
        }

        // Pixel font sizes: 24, 21 and 19 where designed so, 11 elsewhere.
        const QString family = QApplication::font().family();
        QCOMPARE(form.font().family(), family);
        QSet<QWidget*> sized;
        auto expectSize = [&](const QList<QWidget*>& widgets, int pixels) {
            for (QWidget* widget : widgets) {
                QVERIFY2(widget->font().pixelSize() == pixels, qPrintable(widget->objectName()));
                QCOMPARE(widget->font().family(), family);
                sized.insert(widget);
            }
        };
        expectSize({form.Label7, form.bSelect, form.bGo, form.Label21, form.SpeedButton2,
                    form.SpeedButton1, form.Label22, form.bBack},
                   24);
        expectSize({form.sPercent}, 21);
        expectSize({form.sStat1, form.sStat2, form.sStat3, form.sRes}, 19);
        for (const auto& [name, widget] : controls) {
            if (!sized.contains(widget))
                QVERIFY2(widget->font().pixelSize() == 11, name);
        }
        QVERIFY(form.bSetSrcDir->font().bold());
        QVERIFY(form.bTemplate->font().bold());
        QVERIFY(form.sHomePage->font().underline());

        // Flat buttons: hand cursor, and the keyboard focus stays where it was.
        for (QPushButton* button : {form.bGo, form.bSelect, form.bSetSrcDir, form.bTemplate,
                                    form.SpeedButton1, form.SpeedButton2, form.bBack}) {
            QVERIFY2(button->isFlat(), qPrintable(button->objectName()));
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(form.sHomePage->cursor().shape(), Qt::PointingHandCursor);

        const QColor lightOrange(255, 191, 128);
        for (QWidget* field :
             QList<QWidget*>{form.eDirSrc, form.eDirOut, form.eTemplate, form.eLog})
            QCOMPARE(field->palette().color(QPalette::Base), lightOrange);
        for (QSpinBox* spin : {form.eShingleLen, form.eCommonPercent})
            QCOMPARE(spin->findChild<QLineEdit*>()->palette().color(QPalette::Base), lightOrange);
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(form.sRes->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        QCOMPARE(form.sHomePage->palette().color(QPalette::WindowText), QColor(0, 0, 128));

        // The bands: header 89, bottom 35, settings panel 249.
        QCOMPARE(form.Panel1->geometry(), QRect(0, 0, 681, 89));
        QCOMPARE(form.Panel2->geometry(), QRect(0, 586 - 35, 681, 35));
        QCOMPARE(form.Panel4->height(), 249);
        QCOMPARE(form.Pages->geometry(), QRect(0, 89, 681, 586 - 89 - 35));
        // No control spills out of the part of the window it belongs to.
        // A page not yet shown keeps its own size: measure against the page area.
        for (const auto& [name, widget] : controls) {
            QWidget* parent = widget->parentWidget();
            if (parent == nullptr || parent == &form || parent == form.Pages)
                continue;
            const bool onPage = parent->parentWidget() == form.Pages;
            const QRect room = onPage ? QRect(QPoint(), form.Pages->size()) : parent->rect();
            QVERIFY2(room.contains(widget->geometry()), name);
        }
        // The check box beside the output path's caption hides none of it.
        for (QWidget* other :
             QList<QWidget*>{form.Label2, form.eDirOut, form.bSetSrcDir, form.eDelFiles})
            QVERIFY2(!form.eAgainstOutput->geometry().intersects(other->geometry()),
                     qPrintable(other->objectName()));
        // So does the one above the source path, and it says what it does.
        for (QWidget* other : form.Panel4->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(other == form.eUnmask ||
                         !form.eUnmask->geometry().intersects(other->geometry()),
                     qPrintable(other->objectName()));
        QVERIFY(form.eUnmask->toolTip().contains(QStringLiteral("латинские")));
        // The template's and the archive's rows overlap nothing and explain
        // themselves.
        for (QWidget* control : QList<QWidget*>{
                 form.LabelTemplate, form.eTemplate, form.bTemplate, form.LabelCommon,
                 form.eCommonPercent, form.LabelArchive, form.eArchive, form.bCheckArchive}) {
            for (QWidget* other : form.Panel4->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(other == control || !control->geometry().intersects(other->geometry()),
                         qPrintable(control->objectName() + u'/' + other->objectName()));
            QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
        }

        QCOMPARE(form.eShingleLen->minimum(), 1);
        QCOMPARE(form.eShingleLen->maximum(), 100);
        QCOMPARE(form.eShingleLen->singleStep(), 1);
        QCOMPARE(form.ePercent->orientation(), Qt::Horizontal);
        QCOMPARE(form.ePercent->minimum(), 0);
        QCOMPARE(form.ePercent->maximum(), 100);
        QCOMPARE(form.ePercent->singleStep(), 1);
        QCOMPARE(form.ePercent->pageStep(), 2);
        QCOMPARE(form.ePercent->tickInterval(), 1);
        QVERIFY(form.ePercent->tickPosition() != QSlider::NoTicks);
        QCOMPARE(form.bSelect->toolTip(),
                 QStringLiteral("Выполнить выборку из проанализированного пакета текстов с "
                                "заданным фильтром"));

        // A long log line wraps instead of needing a sideways scroll.
        form.appendLog(QStringLiteral("Не удалось создать каталог ") + QString(300, u'x'),
                       PageSwitch::ShowResultPage);
        QCoreApplication::processEvents();
        QCOMPARE(form.eLog->horizontalScrollBar()->maximum(), 0);
    }

    void writesProfileAtDestruction() {
        auto form = std::make_unique<Tmainform>(m_programDir);
        form->eDirSrc->setText(QStringLiteral("/data/texts/"));
        form->eDirOut->setText(QStringLiteral("/data/texts/Result/"));
        form->eShingleLen->setValue(5);
        form->ePercent->setValue(35);
        form->eLemma->setChecked(false);
        form->eCutHTML->setChecked(true);
        form->eUnmask->setChecked(true);
        form->eDelFiles->setChecked(false);
        form->eAgainstOutput->setChecked(true);
        const QString path = m_programDir + QStringLiteral("profile.ini");
        QVERIFY(!QFile::exists(path));
        form.reset();

        QSettings profile(path, QSettings::IniFormat);
        profile.beginGroup(QStringLiteral("Config"));
        QCOMPARE(profile.value(QStringLiteral("DirSrc")).toString(),
                 QStringLiteral("/data/texts/"));
        QCOMPARE(profile.value(QStringLiteral("DirOut")).toString(),
                 QStringLiteral("/data/texts/Result/"));
        QCOMPARE(profile.value(QStringLiteral("ShingleLen")).toString(), QStringLiteral("5"));
        QCOMPARE(profile.value(QStringLiteral("GoodPercent")).toString(), QStringLiteral("35"));
        QCOMPARE(profile.value(QStringLiteral("Lemmatize")).toString(), QStringLiteral("0"));
        QCOMPARE(profile.value(QStringLiteral("CutHTML")).toString(), QStringLiteral("1"));
        QCOMPARE(profile.value(QStringLiteral("Unmask")).toString(), QStringLiteral("1"));
        QCOMPARE(profile.value(QStringLiteral("DelFiles")).toString(), QStringLiteral("0"));
        QCOMPARE(profile.value(QStringLiteral("AgainstOutput")).toString(), QStringLiteral("1"));

        // The next start reads back what was written.
        Tmainform again(m_programDir);
        QCOMPARE(again.eShingleLen->value(), 5);
        QVERIFY(again.eAgainstOutput->isChecked());
        QCOMPARE(again.sPercent->text(), QStringLiteral("35%"));
    }

    void commonTextSettingsGoThroughTheProfile() {
        const QString task = QStringLiteral("/srv/задания/тема.txt");
        writeFile(m_programDir + QStringLiteral("profile.ini"),
                  "[Config]\r\nTemplate=" + task.toUtf8() + "\r\nCommonPercent=30\r\n");
        auto form = std::make_unique<Tmainform>(m_programDir);
        QCOMPARE(form->templatePath(), QFile::encodeName(task));
        QCOMPARE(form->eCommonPercent->text(), QStringLiteral("30% текстов"));
        QCOMPARE(form->commonPercent(), 30);
        // Blanks name no template; 0 is off.
        form->eTemplate->setText(QStringLiteral("  "));
        QVERIFY(form->templatePath().isEmpty());
        form->eTemplate->setText(QStringLiteral("/data/task/"));
        form->eCommonPercent->setValue(0);
        QCOMPARE(form->eCommonPercent->text(), QStringLiteral("выкл."));
        form.reset();
        Tmainform again(m_programDir);
        QCOMPARE(again.eTemplate->text(), QStringLiteral("/data/task/"));
        QCOMPARE(again.commonPercent(), 0);
    }

    void archiveUriComesFromTheProfileAndATypedPasswordGoes() {
        writeFile(m_programDir + QStringLiteral("profile.ini"),
                  "[Config]\r\nArchiveUri=postgresql://editor@server/quillmark\r\n");
        auto form = std::make_unique<Tmainform>(m_programDir);
        QCOMPARE(form->archiveUri(), QByteArray("postgresql://editor@server/quillmark"));
        QVERIFY(form->sArchive->text().isEmpty());
        // A typed password leaves the field as the typing ends, and the
        // window says where it belongs.
        form->eArchive->setText(QStringLiteral("postgresql://chief:secret@server:5433/quillmark"));
        emit form->eArchive->editingFinished();
        QCOMPARE(form->eArchive->text(),
                 QStringLiteral("postgresql://chief@server:5433/quillmark"));
        QVERIFY(form->sArchive->text().contains(QStringLiteral("~/.pgpass")));
    }

    void archiveCheckSaysWhatItFound_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("said");
        QTest::newRow("none") << QString() << QStringLiteral("Адрес архива не задан");
        // Nothing listens on port 1: refused at once, and the server's reason shown.
        QTest::newRow("no server") << QStringLiteral("postgresql://nobody:pw@127.0.0.1:1/q")
                                   << QStringLiteral("недоступен");
    }

    void archiveCheckSaysWhatItFound() {
        QFETCH(QString, uri);
        QFETCH(QString, said);
        Tmainform form(m_programDir);
        form.eArchive->setText(uri);
        // Waits for the answer however long the connection takes: no deadline.
        QSignalSpy checked(&form, &Tmainform::archiveChecked);
        QEventLoop answered;
        connect(&form, &Tmainform::archiveChecked, &answered, &QEventLoop::quit);
        QTest::mouseClick(form.bCheckArchive, Qt::LeftButton);
        if (checked.isEmpty())
            answered.exec();
        QCOMPARE(checked.count(), 1);
        QVERIFY2(form.sArchive->text().contains(said), qPrintable(form.sArchive->text()));
        QVERIFY(!form.sArchive->text().contains(QStringLiteral(":pw@")));
        QVERIFY(form.bCheckArchive->isEnabled());
    }

    void templateFolderLeavesTheTextsFoldersAlone() {
        Tmainform form(m_programDir);
        pointAt(form, m_src, m_out);
        form.chooseTemplateFolder();
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet3);
        form.eFolderPath->setText(m_programDir);
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QCOMPARE(form.eTemplate->text(), m_programDir);
        QCOMPARE(form.eDirSrc->text(), m_src);
        QCOMPARE(form.eDirOut->text(), m_out);
        // The texts' own chooser still sets the texts' folder.
        QTest::mouseClick(form.bSetSrcDir, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QVERIFY(form.eDirSrc->text() != m_src);
        QCOMPARE(form.eTemplate->text(), m_programDir);
    }

    void reportsProfileThatCannotBeWritten() {
        // A directory in the profile's place cannot be written as a file.
        QVERIFY(QDir().mkpath(m_programDir + QStringLiteral("profile.ini")));
        auto form = std::make_unique<Tmainform>(m_programDir);
        ModalAnswerer answerer{QString()};
        form.reset();
        QCOMPARE(answerer.seen().size(), 1);
        const SeenBox& box = answerer.seen().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QCOMPARE(box.text, QStringLiteral("Unable to write to ") + m_programDir +
                               QStringLiteral("profile.ini."));
    }

    void unwritableProfileReportedAfterEventLoop() {
        // As the program ends: the window closes, the event loop returns, and
        // only then is the window destroyed and the profile written.
        QVERIFY(QDir().mkpath(m_programDir + QStringLiteral("profile.ini")));
        auto form = std::make_unique<Tmainform>(m_programDir);
        QVERIFY(shown(*form));
        QTimer::singleShot(0, form.get(), &QWidget::close);
        // Should the close be refused, the loop still ends and the check below fails.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form->isVisible());
        ModalAnswerer answerer{QString()};
        form.reset();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().icon, QMessageBox::Critical);
    }

    void percentLabelFollowsSlider() {
        Tmainform form(m_programDir);
        QVERIFY(shown(form));
        form.ePercent->setValue(35);
        QCOMPARE(form.sPercent->text(), QStringLiteral("35%"));
        form.ePercent->setFocus();
        QTest::keyClick(form.ePercent, Qt::Key_Right);
        QCOMPARE(form.sPercent->text(), QStringLiteral("36%"));
        QTest::keyClick(form.ePercent, Qt::Key_PageUp);
        QCOMPARE(form.sPercent->text(), QStringLiteral("38%"));
        QTest::keyClick(form.ePercent, Qt::Key_End);
        QCOMPARE(form.sPercent->text(), QStringLiteral("100%"));
        QTest::keyClick(form.ePercent, Qt::Key_Right);
        QCOMPARE(form.sPercent->text(), QStringLiteral("100%"));
    }

    void homePageOpensReadme() {
        const QString top = m_programDir + QStringLiteral("../");
        writeFile(top + QStringLiteral("README.md"), "# readme\n");
        Tmainform form(m_programDir);
        QVERIFY(shown(form));
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        QTest::mouseClick(form.sHomePage, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(QFileInfo(recorder.urls.first().toLocalFile()).canonicalFilePath(),
                 QFileInfo(top + QStringLiteral("README.md")).canonicalFilePath());

        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(form.sHomePage, &enter);
        QCOMPARE(form.sHomePage->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form.sHomePage, &leave);
        QCOMPARE(form.sHomePage->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    }

    void homePagePrefersInstalledDocsAndHidesWhenNothingIsThere() {
        // Nothing above a program directory in the temporary folder.
        std::unique_ptr<Tmainform> form = std::make_unique<Tmainform>(m_programDir);
        form->show();
        QVERIFY(form->homePageUrl().isEmpty());
        QVERIFY(form->Label9->isHidden() && form->sHomePage->isHidden());
        const QString top = m_programDir + QStringLiteral("../");
        writeFile(top + QStringLiteral("README.md"), "# readme\n");
        QVERIFY(QDir().mkpath(top + QStringLiteral("share/doc/quillmark")));
        writeFile(top + QStringLiteral("share/doc/quillmark/README.html"), "<h1>readme</h1>\n");
        // Installed docs would send the profile to the user's place: keep it here.
        writeFile(m_programDir + QStringLiteral("profile.ini"), "");
        form = std::make_unique<Tmainform>(m_programDir);
        form->show();
        QVERIFY(!form->sHomePage->isHidden());
        QCOMPARE(form->sHomePage->text(), QStringLiteral("README.html"));
        QCOMPARE(
            QFileInfo(form->homePageUrl().toLocalFile()).canonicalFilePath(),
            QFileInfo(top + QStringLiteral("share/doc/quillmark/README.html")).canonicalFilePath());
    }

    // ---- The folder page

    void folderChoiceSetsBothPaths() {
        QVERIFY(QDir().mkpath(m_src + QStringLiteral("sub")));
        QVERIFY(QDir().mkpath(m_src + QStringLiteral(".drafts")));
        Tmainform form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        QStringList loaded;
        connect(form.DirModel, &QFileSystemModel::directoryLoaded, &form,
                [&](const QString& path) { loaded.append(QDir(path).canonicalPath()); });

        form.eShingleLen->setFocus();
        QTest::mouseClick(form.bSetSrcDir, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet3);
        // The page opens at the source folder, and lists no dot-folder.
        const QString chosen = QDir(m_src).absolutePath();
        const QModelIndex at = form.DirTree->currentIndex();
        QCOMPARE(form.DirModel->filePath(at), chosen);
        QCOMPARE(form.eFolderPath->text(), chosen);
        // Once the folder is read whole, its rows are final.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.contains(QDir(chosen).canonicalPath()), 60000);
        QCOMPARE(form.DirModel->rowCount(at), 1);
        QCOMPARE(form.DirModel->fileName(form.DirModel->index(0, 0, at)), QStringLiteral("sub"));
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet1);
        QCOMPARE(form.eDirSrc->text(), chosen + QStringLiteral("/"));
        QCOMPARE(form.eDirOut->text(), chosen + QStringLiteral("/Result/"));
        // The flat buttons leave the keyboard focus where it was.
        QCOMPARE(QApplication::focusWidget(), form.eShingleLen);

        // A dot-folder is reached by typing its path.
        const QString hidden = chosen + QStringLiteral("/.drafts");
        QTest::mouseClick(form.bSetSrcDir, Qt::LeftButton);
        form.eFolderPath->clear();
        QTest::keyClicks(form.eFolderPath, hidden + QStringLiteral("/"));
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QCOMPARE(form.eDirSrc->text(), hidden + QStringLiteral("/"));
        QCOMPARE(form.eDirOut->text(), hidden + QStringLiteral("/Result/"));
        // Opened again, the page keeps that path beside the nearest listed folder.
        QTest::mouseClick(form.bSetSrcDir, Qt::LeftButton);
        QCOMPARE(form.eFolderPath->text(), hidden);
        QCOMPARE(form.DirModel->filePath(form.DirTree->currentIndex()), chosen);

        // "Отмена" changes nothing.
        form.DirTree->setCurrentIndex(form.DirModel->index(QDir::homePath()));
        QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet1);
        QCOMPARE(form.eDirSrc->text(), hidden + QStringLiteral("/"));
        QCOMPARE(form.eDirOut->text(), hidden + QStringLiteral("/Result/"));
    }

    void rootFolderByRightClick() {
        Tmainform form(m_programDir);
        QVERIFY(shown(form));
        QTest::mouseClick(form.bSetSrcDir, Qt::LeftButton);
        form.DirTree->scrollToTop();
        const QModelIndex root = form.DirModel->index(QStringLiteral("/"));
        const QRect rect = form.DirTree->visualRect(root);
        QVERIFY(rect.isValid());
        QVERIFY(!form.DirModel->fileIcon(root).isNull());
        const QPoint at = form.DirTree->viewport()->mapTo(&form, rect.center());
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, at);
        QCOMPARE(form.DirTree->currentIndex(), root);
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QCOMPARE(form.eDirSrc->text(), QStringLiteral("//"));
        QCOMPARE(form.eDirOut->text(), QStringLiteral("//Result/"));
    }

    void noFolderSelectedGivesRoot() {
        Tmainform form(m_programDir);
        form.DirTree->clearSelection();
        form.DirTree->setCurrentIndex(QModelIndex());
        form.SpeedButton1Click();
        QCOMPARE(form.eDirSrc->text(), QStringLiteral("/"));
        QCOMPARE(form.eDirOut->text(), QStringLiteral("/Result/"));
    }

    // ---- The batch run

    void runOverDirectory() {
        makeBatch();
        ScriptedForm form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        // The result line as it stood whenever the comparison counter showed a text.
        QMap<QString, QString> resultAtCounter;
        form.onEvents = [&] {
            QCOMPARE(form.bGo->text(), QStringLiteral("&Остановить"));
            QVERIFY(!form.bSelect->isEnabled());
            if (!form.sStat2->text().isEmpty() && form.sStat3->text().isEmpty())
                resultAtCounter.insert(form.sStat2->text(), form.sRes->text());
        };
        QTest::mouseClick(form.bGo, Qt::LeftButton);
        form.onEvents = nullptr;

        QCOMPARE(form.countersOf(ProgressRow::Loading),
                 (QStringList{QStringLiteral("1/4"), QStringLiteral("2/4"), QStringLiteral("3/4"),
                              QStringLiteral("4/4")}));
        QCOMPARE(form.countersOf(ProgressRow::Comparison),
                 (QStringList{QStringLiteral("1/4"), QStringLiteral("2/4"), QStringLiteral("3/4"),
                              QStringLiteral("4/4")}));
        // Listed by name: a, b, c pass; d, a copy of a, leaves the line as it was.
        QCOMPARE(resultAtCounter,
                 (QMap<QString, QString>{
                     {QStringLiteral("1/4"), QString()},
                     {QStringLiteral("2/4"), QStringLiteral("Прошло проверку (20%) - 2")},
                     {QStringLiteral("3/4"), QStringLiteral("Прошло проверку (20%) - 3")},
                     {QStringLiteral("4/4"), QStringLiteral("Прошло проверку (20%) - 3")},
                 }));

        // 4 files and the subdirectory Result: the loading total is 4.
        QCOMPARE(form.sStat1->text(), QStringLiteral("4/4"));
        QCOMPARE(form.sStat2->text(), QStringLiteral("4/4"));
        // The bars stay as full as their counters say.
        for (QProgressBar* bar : {form.Status1, form.Status2, form.Status3})
            QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(form.bGo->text(), QStringLiteral("&Сравнить"));
        QVERIFY(form.bSelect->isEnabled());
        QVERIFY(!form.sRes->text().isEmpty());
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet1);
        QVERIFY(logHas(form, QStringLiteral("Начало работы..")));
        QVERIFY(logHas(form, QStringLiteral("Загружено файлов: 4")));
        // The copy fails against its original; the three distinct texts pass.
        QVERIFY(logHas(
            form, QStringLiteral("Сравнение выполнено, успешно прошло порог в 20% - 3 файлов")));
        QCOMPARE(form.engine().passedCount(), 3);
        // Moving is on: the three passed texts are in Result, the copy stayed.
        QCOMPARE(entryNames(m_out).size(), 3);
        QCOMPARE(entryNames(m_src).size(), 2);

        // A second run clears the log and rebuilds from the first file on.
        const int linesBefore = logLines(form).size();
        QTest::mouseClick(form.bGo, Qt::LeftButton);
        QCOMPARE(logCount(form, QStringLiteral("Начало работы..")), 1);
        QVERIFY(logLines(form).size() <= linesBefore);
        QCOMPARE(form.sStat1->text(), QStringLiteral("1/1"));
    }

    void readsSettingsFromControls() {
        makeBatch();
        Tmainform form(m_programDir);
        pointAt(form, m_src, m_out);
        form.eDelFiles->setChecked(false);
        form.ePercent->setValue(100);
        form.bGo->click();
        // Every document passes at 100%; copying leaves the sources in place.
        QVERIFY(logHas(
            form, QStringLiteral("Сравнение выполнено, успешно прошло порог в 100% - 4 файлов")));
        QCOMPARE(entryNames(m_src).size(), 5);
        QCOMPARE(entryNames(m_out).size(), 4);
    }

    void stopDuringComparison() {
        QVERIFY(QDir().mkpath(m_src));
        // Named so the run meets them in this order: three distinct texts,
        // two copies of the first, four more distinct texts.
        const QList<int> seeds{1, 2, 3, 1, 1, 4, 5, 6, 7};
        for (int i = 0; i < seeds.size(); ++i)
            writeFile(m_src + QStringLiteral("%1.txt").arg(i + 1, 2, 10, QLatin1Char('0')),
                      articleText(seeds[i]));
        ScriptedForm form(m_programDir);
        pointAt(form, m_src, m_out);
        int presses = 0;
        form.onEvents = [&] {
            if (form.sStat2->text() != QStringLiteral("5/9") || presses > 0)
                return;
            form.bGo->click();
            QCOMPARE(form.engine().state(), RunState::Stopping);
            QCOMPARE(form.bGo->text(), QStringLiteral("&Остановить"));
            // A second press while stopping starts nothing.
            form.bGo->click();
            presses = 2;
        };
        form.bGo->click();

        QCOMPARE(presses, 2);
        QCOMPARE(form.engine().documents().names.at(4), QByteArray("05.txt"));
        QCOMPARE(form.sRes->text(), QStringLiteral("Остановлено. Прошло проверку - 3 из 5"));
        QCOMPARE(form.sStat2->text(), QStringLiteral("5/9"));
        QCOMPARE(logCount(form, QStringLiteral("Начало работы..")), 1);
        QCOMPARE(form.bGo->text(), QStringLiteral("&Сравнить"));
        QCOMPARE(form.engine().state(), RunState::Idle);
        QVERIFY(form.bSelect->isEnabled());
        // A stopped run saves nothing, and removes the output directory it made.
        QVERIFY(!QFileInfo::exists(m_out));
        QCOMPARE(entryNames(m_src).size(), 9);
    }

    void stopDuringLoadingLeavesResultEmpty() {
        makeBatch();
        ScriptedForm form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        // Pressed as soon as the first file is counted.
        bool pressed = false;
        form.onEvents = [&] {
            if (pressed || form.sStat1->text() != QStringLiteral("1/4"))
                return;
            pressed = true;
            QTest::mouseClick(form.bGo, Qt::LeftButton);
        };
        QTest::mouseClick(form.bGo, Qt::LeftButton);
        QVERIFY(pressed);
        QCOMPARE(form.sStat1->text(), QStringLiteral("1/4"));
        QVERIFY(logHas(form, QStringLiteral("Загружено файлов: 1")));
        QVERIFY(form.sRes->text().isEmpty());
        QVERIFY(form.sStat2->text().isEmpty());
        QVERIFY(entryNames(m_out).isEmpty());
        QCOMPARE(form.bGo->text(), QStringLiteral("&Сравнить"));
    }

    void fileGoneDuringLoadingShowsErrorBox() {
        makeBatch();
        ScriptedForm form(m_programDir);
        pointAt(form, m_src, m_out);
        const QString gone = m_src + QStringLiteral("c.txt");
        // Listed, then gone as loading starts (files are read ahead of their turn).
        form.onResultsChanged = [&] { QFile::remove(gone); };
        ModalAnswerer answerer{QString()};
        form.bGo->click();

        QCOMPARE(answerer.seen().size(), 1);
        const SeenBox& box = answerer.seen().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY2(box.text.startsWith(QStringLiteral("Cannot open file \"") + gone +
                                     QStringLiteral("\". ")),
                 qPrintable(box.text));
        QVERIFY(box.text.endsWith(QLatin1Char('.')));
        // The run ends like one ended early.
        QCOMPARE(form.bGo->text(), QStringLiteral("&Сравнить"));
        QVERIFY(!form.bSelect->isEnabled());
        QCOMPARE(logCount(form, QStringLiteral("Загружено файлов: 2")), 0);
        QCOMPARE(form.sStat1->text(), QStringLiteral("3/4"));
    }

    void closeDuringRunWaitsForItsEnd() {
        makeBatch();
        ScriptedForm form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        bool stillOpen = false;
        form.onEvents = [&] {
            if (form.sStat1->text() != QStringLiteral("1/4"))
                return;
            form.close();
            stillOpen = form.isVisible();
        };
        form.bGo->click();
        QVERIFY(stillOpen);
        QCOMPARE(form.sStat2->text(), QStringLiteral("4/4"));
        QVERIFY(!form.isVisible());
    }

    void closeDuringRunWritesProfileAfterIt() {
        makeBatch();
        auto form = std::make_unique<ScriptedForm>(m_programDir);
        QVERIFY(shown(*form));
        pointAt(*form, m_src, m_out);
        const QString profile = m_programDir + QStringLiteral("profile.ini");
        form->onEvents = [&] {
            if (form->sStat2->text() != QStringLiteral("2/4"))
                return;
            form->close();
            form->ePercent->setValue(40);
        };
        form->bGo->click();
        QVERIFY(!form->isVisible());
        QVERIFY(!QFile::exists(profile));
        form.reset();
        QSettings written(profile, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("Config/DirSrc")).toString(), m_src);
        QCOMPARE(written.value(QStringLiteral("Config/GoodPercent")).toString(),
                 QStringLiteral("40"));
    }

    void directoryFailuresShowResultPage() {
        Tmainform form(m_programDir);
        QVERIFY(shownOver(form, m_src + QStringLiteral("missing/"), m_out));
        QTest::mouseClick(form.bGo, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet4);
        QVERIFY(logHas(
            form, QStringLiteral(
                      "Неверный путь к каталогу с исходными текстами, проверьте и исправьте.")));
        QCOMPARE(form.bGo->text(), QStringLiteral("&Сравнить"));
        QVERIFY(!form.bSelect->isEnabled());
        QTest::mouseClick(form.bBack, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet1);

        makeBatch();
        const QString unreachable = m_src + QStringLiteral("no/such/Result/");
        pointAt(form, m_src, unreachable);
        QTest::mouseClick(form.bGo, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet4);
        QCOMPARE(logLines(form).size(), 1);
        QVERIFY(logHas(form, QStringLiteral("Не удалось создать каталог ") + unreachable));
        QVERIFY(!form.bSelect->isEnabled());
    }

    // ---- New selection

    void newSelectionStricterAsksAndMovesBackOnYes() {
        makeBatch();
        Tmainform form(m_programDir);
        pointAt(form, m_src, m_out);
        form.bGo->click();
        QCOMPARE(form.engine().lastSavedPercent(), 20);
        // An entry of the output directory that no selection put there.
        QVERIFY(QDir().mkpath(m_out + QStringLiteral("own")));

        form.ePercent->setValue(15);
        bool goEnabled = true;
        bool selectEnabled = true;
        ModalAnswerer answerer(QStringLiteral("&Yes"), [&] {
            goEnabled = form.bGo->isEnabled();
            selectEnabled = form.bSelect->isEnabled();
        });
        form.bSelect->click();

        QCOMPARE(answerer.seen().size(), 1);
        const SeenBox& box = answerer.seen().first();
        QCOMPARE(box.title, QStringLiteral("Confirm"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.defaultButton, QStringLiteral("&Yes"));
        QCOMPARE(box.escapeButton, QStringLiteral("&No"));
        QVERIFY(box.text.endsWith(QStringLiteral(
            "(15%). Хотите переместить те тексты обратно прежде, чем делать новую выборку?")));
        QVERIFY(!goEnabled);
        QVERIFY(!selectEnabled);
        QVERIFY(form.bGo->isEnabled());
        QVERIFY(form.bSelect->isEnabled());
        QVERIFY(QFileInfo(m_src + QStringLiteral("own")).isDir());
        QCOMPARE(form.engine().lastSavedPercent(), 15);
    }

    void newSelectionStricterKeepsOutputOnNo() {
        makeBatch();
        Tmainform form(m_programDir);
        pointAt(form, m_src, m_out);
        form.bGo->click();
        QVERIFY(QDir().mkpath(m_out + QStringLiteral("own")));

        form.ePercent->setValue(15);
        ModalAnswerer answerer(QStringLiteral("&No"));
        form.bSelect->click();
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(QFileInfo(m_out + QStringLiteral("own")).isDir());
        QVERIFY(!QFileInfo::exists(m_src + QStringLiteral("own")));
        QVERIFY(form.bGo->isEnabled());
        QVERIFY(form.bSelect->isEnabled());
    }

    void newSelectionQuestionKeys_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("movesBack");
        QTest::newRow("Enter takes the default Yes") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape is No") << int(Qt::Key_Escape) << false;
        QTest::newRow("closing the box is No") << 0 << false;
    }

    void newSelectionQuestionKeys() {
        QFETCH(int, answer);
        QFETCH(bool, movesBack);
        makeBatch();
        Tmainform form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        form.bGo->click();
        QVERIFY(QDir().mkpath(m_out + QStringLiteral("own")));

        form.ePercent->setValue(15);
        ModalAnswerer answerer([answer](QMessageBox* box) {
            if (answer == 0)
                box->close();
            else
                QTest::keyClick(box, Qt::Key(answer));
        });
        form.bSelect->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(QFileInfo(m_src + QStringLiteral("own")).isDir(), movesBack);
        QCOMPARE(QFileInfo(m_out + QStringLiteral("own")).isDir(), !movesBack);
        QVERIFY(form.bGo->isEnabled());
        QVERIFY(form.bSelect->isEnabled());
    }

    void newSelectionNotStricterAsksNothing() {
        makeBatch();
        Tmainform form(m_programDir);
        pointAt(form, m_src, m_out);
        form.bGo->click();
        QVERIFY(QDir().mkpath(m_out + QStringLiteral("own")));

        form.ePercent->setValue(20);
        ModalAnswerer answerer(QStringLiteral("&No"));
        form.bSelect->click();
        form.ePercent->setValue(60);
        form.bSelect->click();
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(QFileInfo(m_out + QStringLiteral("own")).isDir());
        QVERIFY(form.bSelect->isEnabled());
    }

    // ---- The result page

    void resultPageFitsItsControls() {
        Tmainform form(m_programDir);
        QVERIFY(shown(form));
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet1);
        QTest::mouseClick(form.bResults, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet4);
        QTest::mouseClick(form.bBack, Qt::LeftButton);
        QCOMPARE(form.Pages->currentWidget(), form.TabSheet1);

        QCOMPARE(form.findChild<QWidget*>(QStringLiteral("bResults")), form.bResults);
        QCOMPARE(form.findChild<QWidget*>(QStringLiteral("gResults")), form.gResults);
        QCOMPARE(form.findChild<QWidget*>(QStringLiteral("cScores")), form.cScores);
        QVERIFY(form.bResults->isFlat());
        QCOMPARE(form.bResults->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form.bResults->font().pixelSize(), 24);
        QVERIFY(!form.bResults->geometry().intersects(form.bSelect->geometry()));
        QVERIFY(!form.bResults->geometry().intersects(form.bGo->geometry()));
        QVERIFY(form.Panel3->rect().contains(form.bResults->geometry()));

        // Nothing on the page overlaps or leaves the page area.
        const QList<QWidget*> onPage{form.Label22, form.sResultsHint, form.gResults,
                                     form.eLog,    form.cScores,      form.bBack};
        const QRect page(QPoint(), form.Pages->size());
        for (QWidget* control : onPage) {
            QCOMPARE(control->parentWidget(), form.TabSheet4);
            QVERIFY2(page.contains(control->geometry()), qPrintable(control->objectName()));
            for (QWidget* other : onPage) {
                if (other != control)
                    QVERIFY2(
                        !control->geometry().intersects(other->geometry()),
                        qPrintable(control->objectName() + QLatin1Char('/') + other->objectName()));
            }
        }
        // The hint is not cut: its text fits its label.
        QVERIFY(form.sResultsHint->fontMetrics().horizontalAdvance(form.sResultsHint->text()) <=
                form.sResultsHint->width());
        // Room for a useful number of rows.
        QVERIFY(form.gResults->height() >=
                8 * form.gResults->verticalHeader()->defaultSectionSize());
    }

    void tableAndChartFollowRunAndNewSelection() {
        QVERIFY(QDir().mkpath(m_src));
        writeFile(m_src + QStringLiteral("a.txt"), articleText(1));
        writeFile(m_src + QStringLiteral("b.txt"), articleText(2));
        writeFile(m_src + QStringLiteral("c.txt"), articleText(3));
        writeFile(m_src + QStringLiteral("d.txt"), articleText(1));
        writeFile(m_src + QStringLiteral("e.txt"), halfArticle(1, 5));
        Tmainform form(m_programDir);
        pointAt(form, m_src, m_out);
        form.eLemma->setChecked(false);
        form.eDelFiles->setChecked(false);
        QCOMPARE(form.gResults->model()->rowCount(), 0);
        QCOMPARE(form.cScores->histogram().total, 0);
        form.bGo->click();

        QCOMPARE(form.gResults->model()->rowCount(), 5);
        QCOMPARE(
            resultColumn(form, ResultTableModel::NameColumn),
            (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                         QStringLiteral("d.txt"), QStringLiteral("e.txt")}));
        QCOMPARE(resultColumn(form, ResultTableModel::OrderColumn),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5")}));
        QCOMPARE(resultCell(form, QStringLiteral("d.txt"), ResultTableModel::ScoreColumn),
                 QStringLiteral("100"));
        const int halfScore =
            resultCell(form, QStringLiteral("e.txt"), ResultTableModel::ScoreColumn).toInt();
        QVERIFY2(halfScore > 20 && halfScore < 50, qPrintable(QString::number(halfScore)));
        QCOMPARE(resultCell(form, QStringLiteral("d.txt"), ResultTableModel::MatchColumn),
                 QStringLiteral("a.txt"));
        QCOMPARE(resultCell(form, QStringLiteral("e.txt"), ResultTableModel::MatchColumn),
                 QStringLiteral("a.txt"));
        QCOMPARE(resultCell(form, QStringLiteral("b.txt"), ResultTableModel::MatchColumn),
                 QStringLiteral("—"));
        const QString passed = QStringLiteral("✓ прошло");
        const QString failed = QStringLiteral("✗ не прошло");
        QCOMPARE(resultColumn(form, ResultTableModel::VerdictColumn),
                 (QStringList{passed, passed, passed, failed, failed}));

        const int halfBin = ScoreHistogram::binOf(halfScore);
        QCOMPARE(form.cScores->histogram().total, 5);
        QCOMPARE(form.cScores->histogram().bins[0], 3);
        QCOMPARE(form.cScores->histogram().bins[19], 1);
        QCOMPARE(form.cScores->histogram().bins[static_cast<std::size_t>(halfBin)], 1);
        QCOMPARE(form.cScores->failingCount(halfBin), 1);
        QCOMPARE(form.cScores->percent(), 20);
        const int lineAt20 = form.cScores->thresholdX();
        QCOMPARE(lineAt20, form.cScores->xOfScore(20));

        // A looser selection lets e pass; d, a copy, still fails.
        form.ePercent->setValue(50);
        form.bSelect->click();
        QCOMPARE(form.engine().selectionPercent(), 50);
        QCOMPARE(form.gResults->model()->rowCount(), 5);
        QCOMPARE(resultColumn(form, ResultTableModel::VerdictColumn),
                 (QStringList{passed, passed, passed, failed, passed}));
        QCOMPARE(form.cScores->percent(), 50);
        QCOMPARE(form.cScores->failingCount(halfBin), 0);
        QCOMPARE(form.cScores->failingCount(19), 1);
        QVERIFY(form.cScores->thresholdX() > lineAt20);
        QCOMPARE(form.cScores->thresholdX(), form.cScores->xOfScore(50));

        // A stricter one fails all but the first three again.
        form.ePercent->setValue(0);
        form.bSelect->click();
        QCOMPARE(resultColumn(form, ResultTableModel::VerdictColumn),
                 (QStringList{passed, passed, passed, failed, failed}));
        QCOMPARE(form.cScores->thresholdX(), form.cScores->xOfScore(0));
    }

    void resultsSortByClickedColumn() {
        QVERIFY(QDir().mkpath(m_src));
        writeFile(m_src + QStringLiteral("a.txt"), articleText(1));
        writeFile(m_src + QStringLiteral("b.txt"), articleText(1));
        writeFile(m_src + QStringLiteral("c.txt"), articleText(3));
        writeFile(m_src + QStringLiteral("d.txt"), halfArticle(3, 4));
        Tmainform form(m_programDir);
        QVERIFY(comparedOnResultPage(form, m_src, m_out));

        QHeaderView* header = form.gResults->horizontalHeader();
        auto clickHeader = [header](int column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(x, header->height() / 2));
        };
        // The most similar first on the first click.
        clickHeader(ResultTableModel::ScoreColumn);
        QCOMPARE(resultColumn(form, ResultTableModel::NameColumn),
                 (QStringList{QStringLiteral("b.txt"), QStringLiteral("d.txt"),
                              QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
        clickHeader(ResultTableModel::ScoreColumn);
        const QStringList ascending = resultColumn(form, ResultTableModel::ScoreColumn);
        QCOMPARE(ascending.first(), QStringLiteral("0"));
        QCOMPARE(ascending.last(), QStringLiteral("100"));
        QVERIFY(ascending[2].toInt() > 0 && ascending[2].toInt() < 100);

        clickHeader(ResultTableModel::OrderColumn);
        QCOMPARE(resultColumn(form, ResultTableModel::OrderColumn),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4")}));
        // The failing ones first.
        clickHeader(ResultTableModel::VerdictColumn);
        QCOMPARE(resultColumn(form, ResultTableModel::NameColumn).mid(0, 2),
                 (QStringList{QStringLiteral("b.txt"), QStringLiteral("d.txt")}));
    }

    void stoppedRunShowsComparedRowsOnly() {
        QVERIFY(QDir().mkpath(m_src));
        const QList<int> seeds{1, 2, 3, 1, 1, 4, 5, 6, 7};
        for (int i = 0; i < seeds.size(); ++i)
            writeFile(m_src + QStringLiteral("%1.txt").arg(i + 1, 2, 10, QLatin1Char('0')),
                      articleText(seeds[i]));
        ScriptedForm form(m_programDir);
        pointAt(form, m_src, m_out);
        bool pressed = false;
        form.onEvents = [&] {
            if (form.sStat2->text() != QStringLiteral("5/9") || pressed)
                return;
            pressed = true;
            form.bGo->click();
        };
        form.bGo->click();
        QVERIFY(pressed);

        QCOMPARE(form.engine().documents().count(), 9);
        QCOMPARE(form.engine().documents().comparedCount, 5);
        QCOMPARE(form.gResults->model()->rowCount(), 5);
        QCOMPARE(resultColumn(form, ResultTableModel::NameColumn).last(), QStringLiteral("05.txt"));
        QCOMPARE(form.cScores->histogram().total, 5);
        QCOMPARE(form.cScores->histogram().bins[19], 2);
        QCOMPARE(form.cScores->passedCount(), 3);
    }

    void emptyFolderDrawsEmptyBars() {
        QVERIFY(QDir().mkpath(m_out));
        Tmainform form(m_programDir);
        pointAt(form, m_src, m_out);
        form.bGo->click();
        // Qt draws an equal minimum and maximum as a busy bar that never stops.
        for (QProgressBar* bar : {form.Status1, form.Status2, form.Status3}) {
            QVERIFY(bar->maximum() > bar->minimum());
            QCOMPARE(bar->value(), bar->minimum());
        }
        QVERIFY(logHas(form, QStringLiteral("В каталоге нет текстов для сравнения")));
        QCOMPARE(form.bGo->text(), QStringLiteral("&Сравнить"));
    }

    void sortShowsItsArrowAndStartsAtTheTop() {
        QVERIFY(QDir().mkpath(m_src));
        for (int i = 0; i < 40; ++i)
            writeFile(m_src + QStringLiteral("%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                      i % 3 == 2 ? halfArticle(i - 1, i + 100) : articleText(i));
        Tmainform form(m_programDir);
        QVERIFY(comparedOnResultPage(form, m_src, m_out));

        auto* header = qobject_cast<SortHeaderView*>(form.gResults->horizontalHeader());
        QVERIFY(header != nullptr);
        QScrollBar* scroll = form.gResults->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        const int x = header->sectionViewportPosition(ResultTableModel::ScoreColumn) +
                      header->sectionSize(ResultTableModel::ScoreColumn) / 2;
        // Highest first, then lowest first: the arrow points down, then up.
        for (const auto arrow : {QStyleOptionHeader::SortDown, QStyleOptionHeader::SortUp}) {
            scroll->setValue(scroll->maximum());
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(x, header->height() / 2));
            QCOMPARE(header->arrowOf(ResultTableModel::ScoreColumn), arrow);
            QCOMPARE(header->arrowOf(ResultTableModel::NameColumn), QStyleOptionHeader::None);
            const QStringList scores = resultColumn(form, ResultTableModel::ScoreColumn);
            const int first = scores.first().toInt();
            const int last = scores.last().toInt();
            QVERIFY(arrow == QStyleOptionHeader::SortDown ? first > last : first < last);
            QCOMPARE(scroll->value(), 0);
        }
    }

    void familiesListSelectsTheirRows() {
        QVERIFY(QDir().mkpath(m_src));
        // d copies a and e half of it: a family of three; f copies b.
        const QList<QPair<QString, QByteArray>> texts{
            {"a.txt", articleText(1)}, {"b.txt", articleText(2)},    {"c.txt", articleText(3)},
            {"d.txt", articleText(1)}, {"e.txt", halfArticle(1, 5)}, {"f.txt", articleText(2)}};
        for (const auto& [name, text] : texts)
            writeFile(m_src + name, text);
        Tmainform form(m_programDir);
        QVERIFY(comparedOnResultPage(form, m_src, m_out));
        QCOMPARE(form.lFamilies->count(), 2);
        QVERIFY(!form.gResults->isColumnHidden(ResultTableModel::FamilyColumn));
        for (QWidget* other : QList<QWidget*>{form.gResults, form.eLog, form.cScores})
            QVERIFY(!form.lFamilies->geometry().intersects(other->geometry()));

        const QList<QPair<int, QStringList>> families{{1, {"b.txt", "f.txt"}},
                                                      {0, {"a.txt", "d.txt", "e.txt"}}};
        for (const auto& [line, names] : families) {
            QTest::mouseClick(form.lFamilies->viewport(), Qt::LeftButton, {},
                              form.lFamilies->visualItemRect(form.lFamilies->item(line)).center());
            QStringList selected;
            for (const QModelIndex& row :
                 form.gResults->selectionModel()->selectedRows(ResultTableModel::NameColumn))
                selected << row.data().toString();
            selected.sort();
            QCOMPARE(selected, names);
        }
        // Where nothing fails the list and column hide; the log takes the room back.
        const int logTop = form.eLog->y();
        form.ePercent->setValue(100);
        form.bSelect->click();
        QVERIFY(!form.lFamilies->isVisible());
        QVERIFY(form.gResults->isColumnHidden(ResultTableModel::FamilyColumn));
        QVERIFY(form.eLog->y() < logTop);
    }

    void failingRowOpensComparisonAtSharedWords() {
        QVERIFY(QDir().mkpath(m_src));
        // b is a copy of a after a long introduction of its own, with one
        // sentence put in; c has nothing in common with either.
        const QByteArray article = sentences("al", 0, 60) + "aend\r\n";
        const QByteArray copy = sentences("pre", 0, 480) + sentences("al", 0, 30) +
                                "ins0 ins1 ins2 ins3. " + sentences("al", 30, 60) + "bend\r\n";
        writeFile(m_src + QStringLiteral("a-article.txt"), article);
        writeFile(m_src + QStringLiteral("b-copy.txt"), copy);
        writeFile(m_src + QStringLiteral("c-other.txt"), sentences("ot", 0, 60));
        Tmainform form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        form.eShingleLen->setValue(3);
        form.eLemma->setChecked(false);
        // The copy's introduction makes it the larger text: its score is low.
        form.ePercent->setValue(5);
        form.bGo->click();
        QTest::mouseClick(form.bResults, Qt::LeftButton);
        QCOMPARE(resultCell(form, QStringLiteral("b-copy.txt"), ResultTableModel::VerdictColumn),
                 QStringLiteral("✗ не прошло"));

        doubleClickRow(form, resultRow(form, QStringLiteral("b-copy.txt")));
        ComparisonDialog* dialog = form.comparison();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->sCurrent->text().contains(QStringLiteral("b-copy.txt")));
        QVERIFY(dialog->sCurrent->text().contains(
            resultCell(form, QStringLiteral("b-copy.txt"), ResultTableModel::ScoreColumn) +
            QLatin1Char('%')));
        QVERIFY(dialog->sEarlier->text().contains(QStringLiteral("a-article.txt")));
        // The file's text, each CR LF as one line break.
        QCOMPARE(dialog->eCurrent->toPlainText(),
                 QString::fromLatin1(copy).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

        // Shared: the article's words in both; never the introduction, the
        // sentence put in or the last words.
        const auto current = highlightedWords(dialog->eCurrent);
        QCOMPARE(current.size(), std::size_t(480 + 60 + 4 + 1));
        for (const auto& [word, highlighted] : current)
            QVERIFY2(highlighted == word.startsWith(QStringLiteral("al")), qPrintable(word));
        const auto earlier = highlightedWords(dialog->eEarlier);
        QCOMPARE(earlier.size(), std::size_t(60 + 1));
        for (const auto& [word, highlighted] : earlier)
            QVERIFY2(highlighted == word.startsWith(QStringLiteral("al")), qPrintable(word));

        // Both open at the first shared passage: past the introduction in b.
        QVERIFY(
            standsAt(dialog->eCurrent, positionOfWord(dialog->eCurrent, QStringLiteral("al0"))));
        QVERIFY(dialog->eCurrent->verticalScrollBar()->value() > 0);
        QVERIFY(standsAt(dialog->eEarlier, 0));

        // A closed comparison is gone once deferred deletions run.
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.comparison() == nullptr);
        // Enter on a row opens it too.
        form.gResults->setFocus();
        form.gResults->setCurrentIndex(resultRow(form, QStringLiteral("b-copy.txt")));
        QTest::keyClick(form.gResults, Qt::Key_Return);
        ComparisonDialog* first = form.comparison();
        QVERIFY(first != nullptr);
        // A second opening takes the place of the first.
        doubleClickRow(form, resultRow(form, QStringLiteral("b-copy.txt")));
        QVERIFY(form.comparison() != nullptr);
        QVERIFY(form.comparison() != first);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form.findChildren<ComparisonDialog*>().size(), 1);
    }

    void unreadablePairShowsMessage() {
        makeBatch();
        Tmainform form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        form.bGo->click();
        QTest::mouseClick(form.bResults, Qt::LeftButton);
        // d failed and stayed in the source directory; it is gone now.
        QVERIFY(QFile::remove(m_src + QStringLiteral("d.txt")));
        {
            ModalAnswerer answerer{QString()};
            doubleClickRow(form, resultRow(form, QStringLiteral("d.txt")));
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().first().icon, QMessageBox::Warning);
            QVERIFY2(answerer.seen().first().text.contains(QStringLiteral("d.txt")),
                     qPrintable(answerer.seen().first().text));
        }
        QVERIFY(form.comparison() == nullptr);

        // A changed file is not shown as the one compared either.
        writeFile(m_src + QStringLiteral("d.txt"), articleText(9));
        {
            ModalAnswerer answerer{QString()};
            doubleClickRow(form, resultRow(form, QStringLiteral("d.txt")));
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().first().icon, QMessageBox::Warning);
        }
        QVERIFY(form.comparison() == nullptr);
    }

    void rowWithoutEarlierMatchSaysSo() {
        makeBatch();
        Tmainform form(m_programDir);
        QVERIFY(shownOver(form, m_src, m_out));
        form.bGo->click();
        QTest::mouseClick(form.bResults, Qt::LeftButton);
        ModalAnswerer answerer{QString()};
        doubleClickRow(form, resultRow(form, QStringLiteral("b.txt")));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().icon, QMessageBox::Information);
        QVERIFY(answerer.seen().first().text.contains(QStringLiteral("b.txt")));
        QVERIFY(form.comparison() == nullptr);
        // The moved passed text a is still found where it went.
        doubleClickRow(form, resultRow(form, QStringLiteral("d.txt")));
        QVERIFY(form.comparison() != nullptr);
        QCOMPARE(answerer.seen().size(), 1);
    }
};

QTEST_MAIN(TmainformTest)
#include "Tmainform_test.moc"
