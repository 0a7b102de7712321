// The interfaces Qt's accessibility (AT-SPI on Linux) gives screen readers for the controls that
// paint their own contents: the string grid as a table of cells with column headers, and the
// status bar as its panels; a window made straight from QWidget is a window to them. The
// controls report their changes through accessible.h, which these interfaces answer.
#pragma once

namespace controls::accessible {

// Lets Qt's accessibility build those interfaces: once, before the first of the controls and
// windows is made (the editor does it as it starts; a second call does nothing).
void installFactory();

}  // namespace controls::accessible
