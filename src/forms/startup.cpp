/*
 * Creates the program's four windows into their global pointers, and deletes them in reverse
 * order, setting each pointer to null.
 */
#include "forms/startup.h"

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"

void CreateForms() {
  Form1 = new TForm1;
  frmSearch = new TfrmSearch;
  Form3 = new TForm3;
  frmImport = new TfrmImport;
}

void DestroyForms() {
  delete frmImport;
  frmImport = nullptr;
  delete Form3;
  Form3 = nullptr;
  delete frmSearch;
  frmSearch = nullptr;
  delete Form1;
  Form1 = nullptr;
}
