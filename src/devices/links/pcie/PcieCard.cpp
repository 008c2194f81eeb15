#include "devices/links/pcie/PcieCard.h"

#include "devices/links/pcie/CMidiHal.h"

namespace tavo
{
PcieCard PcieCard::of (CMidiInterface* link, uint16_t index)
{
    PcieCard result;
    // Checked by the object's class, not by the type number a link reports.
    if (auto* hal = dynamic_cast<CMidiHal*> (link))
    {
        result.link = hal;
        result.mixer = hal->GetMixerAPI();
        result.card = hal->GetCardNumber (index);
    }
    return result;
}

bool PcieCard::read (int control, uint32_t& value, int line) const
{
    return mixer != nullptr && mixer->GetControl (card, line, control, value) == 0;
}

void PcieCard::write (int control, uint32_t value) const
{
    if (mixer != nullptr)
        mixer->SetControl (card, CMixerAPI::lineCard, control, value);
}
} // namespace tavo
