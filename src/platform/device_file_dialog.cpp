/*
 * Shows a non-blocking open-file dialog and suspends the coroutine until its finished signal
 * arrives.
 */
#include "platform/device_bindings.h"

#include <QFileDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace quill::platform {

QCoro::Task<std::vector<PickedFile>> pickAudioFiles(QString title) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    // The selection is read after the dialog has closed, so closing must not delete it;
    // deleteLater does that below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral(
        "Audio (*.mp3 *.m4a *.aac *.wav *.ogg *.oga *.opus *.flac *.wma *.aiff *.aif)"));
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::vector<PickedFile> files;
    // Null if the dialog was destroyed during the wait; the list then stays empty.
    if (dialog) {
        if (result == QDialog::Accepted) files = pickedFilesOf(dialog->selectedFiles());
        dialog->deleteLater();
    }
    co_return files;
}

}  // namespace quill::platform
