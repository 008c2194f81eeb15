#pragma once

#include "devices/manager/LinkFactory.h"

/** The links of the system: the mixer driver, MIDI ports, Dante and TCP/IP. */
std::unique_ptr<LinkFactory> createSystemLinkFactory();
