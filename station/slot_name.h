// What a slot is called on its tile: the nickname it was given, else where its cable is plugged in
// (usb-path:), else the port as it was given.
#pragma once
#include <string>
#include <vector>

#include "platform/port_list.h"
#include "station/station_file.h"

namespace station {

std::string SlotName(const SlotSetting& slot, const std::vector<platform::SystemPort>& ports);

// "/dev/ttyUSB0  usb:A10K7XQ2 usb-path:1-2", as the setup's port list shows a port.
std::string PortChoiceText(const platform::SystemPort& port);
// The --port value the setup keeps for a chosen port: its usb-path: when it has one, so that the slot stays
// with the cable's place, else its usb:, else its path.
std::string PortValueOf(const platform::SystemPort& port);

}  // namespace station
