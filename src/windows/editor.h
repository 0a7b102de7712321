// Start-up: the program's four windows, created in a fixed order and kept until the end.
#pragma once

// Creates Form1 (the main window), frmSearch, Form3 and frmImport, in that order.
void CreateForms();
// Destroys the four windows and clears their globals.
void DestroyForms();
