#include "platform/ui/FileChooser.h"

#include "platform/threads/Scheduler.h"

#include <QApplication>
#include <QLayout>
#include <QStyle>
#include <iterator>

namespace tide {

namespace {

// The pause before the first step, while the page's own first paints and
// its camera's start go on, and after each step: a frame of an
// animation's time.
constexpr qint64 kFirstPauseMs = 250;
constexpr qint64 kStepPauseMs = 16;

// The icons Qt's file dialog asks the style for, each read from Qt's
// pictures the first time: its tool buttons' and those its model gives a
// drive, the home folder, the computer, a folder and a file.
constexpr QStyle::StandardPixmap kDialogIcons[] = {QStyle::SP_ArrowBack,
                                                   QStyle::SP_ArrowForward,
                                                   QStyle::SP_FileDialogToParent,
                                                   QStyle::SP_FileDialogNewFolder,
                                                   QStyle::SP_FileDialogListView,
                                                   QStyle::SP_FileDialogDetailedView,
                                                   QStyle::SP_DriveHDIcon,
                                                   QStyle::SP_DirHomeIcon,
                                                   QStyle::SP_ComputerIcon,
                                                   QStyle::SP_DirIcon,
                                                   QStyle::SP_FileIcon};

// The icons' steps, then the dialog's.
constexpr int kSteps = int(std::size(kDialogIcons)) + 1;

} // namespace

FileChooser::FileChooser(QWidget *page, SetUp setUp)
    : QObject(page)
    , m_page(page)
    , m_setUp(std::move(setUp))
{
}

FileChooser::~FileChooser()
{
    Scheduler::instance().cancel(m_task);
}

void FileChooser::prepare()
{
    if (m_open || m_step == kSteps || Scheduler::instance().isPending(m_task))
        return;
    m_task = Scheduler::instance().after(kFirstPauseMs, this, [this] { runStep(); });
}

void FileChooser::runStep()
{
    // A page gone from the screen meanwhile makes nothing more; the steps
    // go on from here when it is prepared again.
    if (!m_page || !m_page->isVisible())
        return;
    if (m_step < kSteps - 1)
        QApplication::style()->standardIcon(kDialogIcons[m_step]);
    else
        m_next = makeDialog();
    if (++m_step < kSteps)
        m_task = Scheduler::instance().after(kStepPauseMs, this, [this] { runStep(); });
}

QFileDialog *FileChooser::makeDialog()
{
    auto *dialog = new QFileDialog(m_page);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (m_setUp)
        m_setUp(dialog);
    return dialog;
}

void FileChooser::open(std::function<void(const QString &)> chosen)
{
    if (m_open)
        return;
    Scheduler::instance().cancel(m_task);
    m_open = m_next ? m_next.data() : makeDialog();
    m_next = nullptr;
    m_step = 0;
    connect(m_open, &QFileDialog::fileSelected, this, [chosen = std::move(chosen)](const QString &path) {
        if (chosen)
            chosen(path);
    });
    connect(m_open, &QDialog::finished, this, [this] {
        m_open = nullptr;
        if (m_page && m_page->isVisible())
            prepare();
    });
    m_open->open();
}

} // namespace tide
