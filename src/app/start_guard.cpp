// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "start_guard.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace gw::app {
namespace {

// A message as the handler got it; the context's texts copied, as Qt's may not outlive the call.
struct HeldMessage {
  QtMsgType type;
  QByteArray file;
  int line;
  QByteArray function;
  QByteArray category;
  QString text;
};

// Qt may log from threads of its own while it starts (its xcb event reader, D-Bus).
std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler passOn = nullptr;

const char* OrNull(const QByteArray& text) {
  return text.isNull() ? nullptr : text.constData();
}

void PassOn(const HeldMessage& message) {
  const QMessageLogContext context(OrNull(message.file), message.line, OrNull(message.function),
                                   OrNull(message.category));
  passOn(message.type, context, message.text);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::lock_guard lock(heldMutex);
  if (type != QtFatalMsg) {
    held.push_back({type, QByteArray(context.file), context.line, QByteArray(context.function),
                    QByteArray(context.category), text});
    return;
  }
  if (qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS")) {
    for (const HeldMessage& message : held) PassOn(message);
  }
  std::fputs(kNoDisplayText, stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  // No destructor, no exit handler: the process is half through Qt's start, and Qt's own
  // way out from here is abort().
  std::_Exit(1);
}

}  // namespace

StartGuard::StartGuard() : previous_(qInstallMessageHandler(Hold)) {
  const std::lock_guard lock(heldMutex);
  passOn = previous_;
}

StartGuard::~StartGuard() {
  qInstallMessageHandler(previous_);
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard lock(heldMutex);
    messages.swap(held);
  }
  for (const HeldMessage& message : messages) PassOn(message);
}

}  // namespace gw::app
