#include "qt/tray_window.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include "qt/artwork.h"
#include "qt/catalogue_text.h"
#include "qt/progress_dialog.h"
#include "qt/prompts.h"
#include "qt/start_dialog.h"

namespace kvd {

TrayWindow::TrayWindow(InstanceLock& lock, const DesktopContext& context, TransferWindowMode mode,
                       TransferPrompts* prompts)
    : m_pPrompts(prompts), m_session(*this, lock, context, mode) {
    m_icon.setIcon(ProgramIcon());
    m_icon.setToolTip(QStringLiteral("KVD-2730"));
    // Not set as the icon's context menu: it must stay shut while a chooser is open.
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayWindow::OnIconActivated);
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this,
            [this] { m_session.OnNotificationClicked(); });
}

TrayWindow::~TrayWindow() = default;

void TrayWindow::ShowAlreadyRunning(const std::string& systemText, const std::string& line) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ERROR"),
                    QString::fromStdString(systemText + "\n" + line), QMessageBox::Ok);
    // Above the first copy's windows, which come to the front meanwhile: this process waits
    // for the box, and a box behind them would look like a program that hangs.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

TransferPrompts& TrayWindow::Prompts() {
    static DesktopPrompts real;
    return m_pPrompts != nullptr ? *m_pPrompts : real;
}

void TrayWindow::ShowSettingsProblem(const std::string& text, const std::string& detail) {
    Prompts().ShowMessage(nullptr, QString::fromStdString(text), QString::fromStdString(detail));
}

void TrayWindow::ShowIcon(const std::string& exitText, const std::string& aboutText) {
    m_menu.clear();
    m_menu.addAction(QString::fromStdString(aboutText), this, [this] { m_session.AboutCommand(); });
    m_menu.addSeparator();
    m_menu.addAction(QString::fromStdString(exitText), this, &TrayWindow::ExitCommand);
    // Without a tray host the program works all the same, without its icon.
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_icon.show();
}

void TrayWindow::HideIcon() { m_icon.hide(); }

void TrayWindow::ShowAbout(const std::string& title, const std::string& text) {
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = m_pStartDlg;
    if (m_pPrompts != nullptr) {
        m_pPrompts->ShowMessage(owner, QString::fromStdString(text), {});
        return;
    }
    QMessageBox box(QMessageBox::Information, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    box.setIconPixmap(ProgramIcon().pixmap(48, 48));
    box.exec();
}

void TrayWindow::RunStartDialog(TransferWindowMode mode) {
    StartDialog dialog(nullptr, m_pPrompts, m_session.Context(), mode);
    m_pStartDlg = &dialog;
    m_session.OnStartDialogOpened(dialog.Presenter());
    emit StartDialogOpened(&dialog);
    dialog.exec();
    m_session.OnStartDialogClosed();
    m_pStartDlg = nullptr;
}

void TrayWindow::PostToUi(std::function<void()> task) { m_poster.Post(std::move(task)); }

void TrayWindow::RaiseWindows() {
    if (m_pStartDlg == nullptr) return;
    // The window on top of the dialog's stack: a progress dialog, the transfer window or
    // the dialog itself.
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr) top = m_pStartDlg;
    // A minimised start dialog comes back first, with the windows over it.
    if (m_pStartDlg->isMinimized()) m_pStartDlg->showNormal();
    if (top->isMinimized()) top->showNormal();
    top->show();
    top->raise();
    top->activateWindow();
}

void TrayWindow::Quit() { QApplication::quit(); }

bool TrayWindow::CanNotify() const {
    return m_icon.isVisible() && QSystemTrayIcon::supportsMessages();
}

void TrayWindow::ShowNotification(const std::string& title, const std::string& text) {
    m_icon.showMessage(QString::fromStdString(title), QString::fromStdString(text),
                       QSystemTrayIcon::Information);
}

void TrayWindow::OnIconActivated(QSystemTrayIcon::ActivationReason reason) {
    // The right button opens the menu; the left one, clicked or double-clicked, brings the
    // program's windows to the front.
    if (reason == QSystemTrayIcon::Context) ShowIconMenu(QCursor::pos());
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        m_session.OnIconClicked();
}

bool TrayWindow::ShowIconMenu(const QPoint& at) {
    if (!m_session.MayOpenMenu()) return false;
    m_menu.popup(at);
    return true;
}

void TrayWindow::ShowMenuItems(const std::string& autoSaveText, bool autoSaveOn,
                               const std::string& convertText) {
    // Above About and Exit, which ShowIcon put in first.
    QAction* exit = m_menu.actions().isEmpty() ? nullptr : m_menu.actions().constFirst();
    m_pAutoSaveItem = new QAction(QString::fromStdString(autoSaveText), &m_menu);
    m_pAutoSaveItem->setCheckable(true);
    m_pAutoSaveItem->setChecked(autoSaveOn);
    connect(m_pAutoSaveItem, &QAction::toggled, this,
            [this](bool on) { m_session.OnAutoSaveChosen(on); });
    m_pConvertItem = new QAction(QString::fromStdString(convertText), &m_menu);
    connect(m_pConvertItem, &QAction::triggered, this, [this] { m_session.OnConvertChosen(); });
    m_menu.insertAction(exit, m_pAutoSaveItem);
    m_menu.insertAction(exit, m_pConvertItem);
    m_menu.insertSeparator(exit);
}

void TrayWindow::OpenFolder(const std::string& folder) {
    Prompts().OpenFolder(QString::fromStdString(folder));
}

std::vector<std::string> TrayWindow::ChooseFiles(const std::string& catalogueFilter,
                                                 const std::string& startFolder) {
    std::vector<std::string> files;
    for (const QString& file : Prompts().ChooseFiles(nullptr, QtFilter(catalogueFilter),
                                                     QString::fromStdString(startFolder)))
        files.push_back(file.toStdString());
    return files;
}

void TrayWindow::RunProgress(ProgressRun& run, std::function<void()> operation) {
    // Over the start dialog, where the user looks; the tray icon's exit stays reachable.
    ProgressDialog::RunModal(m_pStartDlg, run, std::move(operation));
}

bool TrayWindow::ShowMessageOffering(const std::string& text, const std::string& detail,
                                     const std::string& offer) {
    if (offer.empty()) {
        Prompts().ShowMessage(nullptr, QString::fromStdString(text),
                              QString::fromStdString(detail));
        return false;
    }
    return Prompts().ShowMessageOffering(nullptr, QString::fromStdString(text),
                                         QString::fromStdString(detail),
                                         QString::fromStdString(offer));
}

}  // namespace kvd
