/*
 * Builds the presenters' services as lambdas that capture a pointer to the dispatcher's context,
 * so the context must outlive them. Timer requests are dropped when the window set no timer
 * function, and losing the selection resets the session and returns to the device list.
 */
#include "app/commands/presenter_services.h"

#include "app/commands/dispatch.h"
#include "pages/element_names.h"

namespace vexmo::app {

pages::PresenterServices PresenterServicesFor(CommandContext& context) {
  CommandContext* c = &context;
  pages::PresenterServices s;
  s.showPage = [c](int page) { RequestPage(*c, page); };
  s.armTimer = [c](int id, int ms) {
    if (c->armTimer) c->armTimer(id, ms);
  };
  s.killTimer = [c](int id) {
    if (c->killTimer) c->killTimer(id);
  };
  s.devicesChanged = [c](const std::vector<device::DeviceListEntry>& entries) {
    c->state.devices = entries;
  };
  s.selectionLost = [c] {
    c->session.clearSelection();
    c->session.forgetSettings();
    RequestPage(*c, pages::kPageDeviceList);
  };
  return s;
}

}  // namespace vexmo::app
