#include "windows/editor.h"

#include "windows/importwindow.h"
#include "windows/mainwindow.h"
#include "windows/searchwindow.h"
#include "windows/splashwindow.h"

void CreateForms() {
  Form1 = new MainWindow;
  frmSearch = new SearchWindow;
  Form3 = new SplashWindow;
  frmImport = new ImportWindow;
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
