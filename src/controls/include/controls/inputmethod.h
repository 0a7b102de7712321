// Input methods (Korean, Japanese and Chinese ones, among others) compose a syllable or a phrase
// before it becomes a control's text, and a flat button takes no focus, so a click on one leaves
// the composition open. Commands that read or replace a control's text first commit it, as if
// the user had confirmed it.
#pragma once

class QWidget;

namespace controls {

// Lets commitComposition() find what `control` is composing, and commits it when the control
// loses the keyboard (but to a popup menu), also where the platform's input method does not.
void watchComposition(QWidget* control);

// Commits what the control that has the keyboard is composing: through the platform's input
// method, and where that has none (or keeps its composition), by handing the control the text
// as it stands.
void commitComposition();

}  // namespace controls
