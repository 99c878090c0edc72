// Page 99, no device: the message that no mouse was found.
#include "pages/element_names.h"
#include "pages/page_steps.h"

namespace vexmo::pages::steps {

using namespace skin;

void NoDevice(_SKIN_MANAGER& skin, const PageTexts& texts) {
  _SKIN_ELEMENT* e =
      skin.CreateToggleLabel(names::Str(names::kDeviceNotFound), kPageNoDevice, 270, 245, 460, 120,
                             kWhite, 0xC0303034, 0xC0303034, 0, texts.deviceNotFound(), 0);
  e->fontIndex = 5;
  e->textAlign = 1;
}

}  // namespace vexmo::pages::steps
