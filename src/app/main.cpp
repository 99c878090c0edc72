#include "app/vexmo_driver_app.h"

int main(int argc, char** argv) {
  vexmo::app::CVexmoDriverApp app(argc, argv);
  return app.InitInstance();
}
