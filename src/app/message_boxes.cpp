#include "message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "application.h"
#include "qt_text.h"

namespace gw::app {
namespace {

void RunBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, FromUtf8(kTitle), text, QMessageBox::NoButton, parent);
  box.setObjectName(icon == QMessageBox::NoIcon ? QStringLiteral("Message")
                                                : QStringLiteral("ErrorBox"));
  // Plain text: a message that happens to contain "<" must not be read as markup.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

std::string WithFinalPeriod(std::string_view message) {
  std::string shown(message);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  RunBox(parent, QMessageBox::NoIcon, text);
}

void ShowErrorBox(QWidget* parent, std::string_view message) {
  RunBox(parent, QMessageBox::Critical, QString::fromStdString(WithFinalPeriod(message)));
}

}  // namespace gw::app
