/*
 * Keeps a copy of the text a watched control is composing, so it can be committed even where the
 * platform's input method leaves it open. An event filter, owned by the control, records the
 * preedit text and commits it on focus loss. commitComposition() asks the platform first, then
 * that filter.
 */
#include "controls/inputmethod.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QString>
#include <QWidget>

namespace controls {

namespace {

// The watcher has no Q_OBJECT, so it is found by this name; the cast in commitComposition() holds
// only while no other child uses it.
constexpr const char* kWatcherName = "karvoComposition";

// Remembers the composition an input method last gave its control.
class CompositionWatcher : public QObject {
 public:
  explicit CompositionWatcher(QWidget* control) : QObject(control), control_(control) {
    setObjectName(kWatcherName);
    control->installEventFilter(this);
  }

  // Hands the control what is being composed as committed text; the input method forgets it.
  void commit() {
    // A platform commit that reached the control with an empty preedit has already emptied this,
    // so nothing goes in twice.
    if (composing_.isEmpty()) return;
    QInputMethodEvent event;
    event.setCommitString(composing_);
    // Cleared before sending, so a commit() re-entered from the control's handler finds nothing.
    composing_.clear();
    QCoreApplication::sendEvent(control_, &event);
    QGuiApplication::inputMethod()->reset();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == control_) {
      if (event->type() == QEvent::InputMethod)
        composing_ = static_cast<QInputMethodEvent*>(event)->preeditString();
      else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        commit();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* control_;
  QString composing_;
};

}  // namespace

void watchComposition(QWidget* control) {
  if (!control->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly))
    new CompositionWatcher(control);
}

void commitComposition() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  QGuiApplication::inputMethod()->commit();
  if (auto* watcher = focus->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly))
    static_cast<CompositionWatcher*>(watcher)->commit();
}

}  // namespace controls
