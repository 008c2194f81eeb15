#pragma once

#include <cstdint>

namespace tavo
{
struct DnsSdFunctions;
}

/*  Our small Dante discovery kit: browsing the network for Dante devices and resolving their
    addresses, built on the DNS-SD functions the link loads at run time. Devices advertise the
    service "_netaudio-arc._udp"; the TXT key "mf" carries their manufacturer.

    Nothing here runs by itself. The owner drives it with event-loop steps: it asks the runtime
    for its sockets and timeout, waits on them, and hands the ready ones back to
    dante_runtime_process, from inside which every callback is made. One thread only.

    Objects are opaque and created/deleted in pairs. Calls that can fail return a dante_error:
    DANTE_OK, one of the kit codes below, or the (negative) DNS-SD error passed on unchanged.
    Delete device resolution and browse objects before the API object they were made from. */

using dante_error = int32_t;
constexpr dante_error DANTE_OK = 0;
constexpr dante_error DANTE_ERR_ARGUMENT = 1;
constexpr dante_error DANTE_ERR_STATE = 2;
constexpr dante_error DANTE_ERR_LIMIT = 3;
constexpr dante_error DANTE_ERR_SYSTEM = 4;

struct dapi;
struct dante_runtime;
struct dante_env;
struct db_browse;
struct dr_devices;
struct dr_device;
struct dr_device_open_config;

//==============================================================================
// Socket sets: what the runtime waits on, as (read, write, error) sets with their counts.

constexpr int DANTE_MAX_SOCKETS = 32;

struct dante_socket_set
{
    int count;
    int fds[DANTE_MAX_SOCKETS];
};

struct dante_sockets
{
    dante_socket_set read, write, error;
};

void dante_sockets_clear (dante_sockets* sockets);
int dante_sockets_total (const dante_sockets* sockets);

//==============================================================================
// API object: owns the runtime and the environment that browse and resolution objects share.

/** The DNS-SD functions are copied; the library they come from must stay loaded until dapi_delete. */
dante_error dapi_new (dapi** api, const tavo::DnsSdFunctions& dnssd);
void dapi_delete (dapi* api);
dante_runtime* dapi_get_runtime (dapi* api);
dante_env* dapi_get_env (dapi* api);

/** Replaces the contents of sockets with every socket the kit is waiting on, and lowers
 *timeoutMs to the time until the kit's next timer (it has none today, so it stays). */
dante_error dante_runtime_get_sockets_and_timeout (dante_runtime* runtime, dante_sockets* sockets, uint32_t* timeoutMs);

/** Processes the sockets reported ready (the sets as narrowed by the wait); makes the callbacks. */
dante_error dante_runtime_process_with_sockets (dante_runtime* runtime, const dante_sockets* ready);

//==============================================================================
// Browsing.

/** Browse types: report a node per device; read each device's details (its TXT record, needed
    for the manufacturer filter) before reporting it. */
constexpr unsigned DB_BROWSE_TYPE_DEVICES = 0x01;
constexpr unsigned DB_BROWSE_TYPE_DEVICE_DETAILS = 0x04;

enum db_node_type
{
    DB_NODE_TYPE_DEVICE = 1
};

enum db_node_change
{
    DB_NODE_CHANGE_ADDED = 1,
    DB_NODE_CHANGE_REMOVED = 2
};

/** A node as passed to the node-changed handler; valid only during the call. A device seen on
    several interfaces is one node. */
struct db_node
{
    db_node_type type;
    const char* name;
};

using db_browse_node_changed_fn = void (db_browse*, const db_node*, db_node_change);
using db_browse_sockets_changed_fn = void (db_browse*);

struct db_browse_config
{
    uint32_t interfaceIndex; // 0: all interfaces
    const char* domain;      // nullptr: the default domain
};

dante_error db_browse_new (dante_env* env, unsigned browseTypes, db_browse** browse);
void db_browse_delete (db_browse* browse);

/** The most DNS-SD sockets the browse keeps open at once (its browse plus detail reads). */
dante_error db_browse_set_max_sockets (db_browse* browse, int maxSockets);

void db_browse_set_context (db_browse* browse, void* context);
void* db_browse_get_context (const db_browse* browse);
void db_browse_set_node_changed_callback (db_browse* browse, db_browse_node_changed_fn* callback);
void db_browse_set_sockets_changed_callback (db_browse* browse, db_browse_sockets_changed_fn* callback);

/** Adds the browse's sockets to the read set. */
void db_browse_get_sockets (const db_browse* browse, dante_sockets* sockets);

/** Only devices whose manufacturer equals the filter (up to its first zero byte) are reported.
    All zero bytes: no filter. */
void db_browse_set_manufacturer_filter (db_browse* browse, const uint8_t manufacturer[8]);

void db_browse_config_init_defaults (db_browse_config* config);
dante_error db_browse_start_config (db_browse* browse, const db_browse_config* config);

//==============================================================================
// Device resolution: a device opened by name reports its IPv4 addresses as they are found.

constexpr unsigned DR_DEVICE_CHANGE_ADDRESSES = 0x800;

using dr_device_changed_fn = void (dr_device*, unsigned changes);

dante_error dr_devices_new_dapi (dapi* api, dr_devices** devices);

/** Also closes every device still open on it. */
void dr_devices_delete (dr_devices* devices);
void dr_devices_set_context (dr_devices* devices, void* context);
void* dr_devices_get_context (const dr_devices* devices);

dante_error dr_device_open_config_new (const char* deviceName, dr_device_open_config** config);
void dr_device_open_config_free (dr_device_open_config* config);

dante_error dr_device_open_with_config (dr_devices* devices, const dr_device_open_config* config, dr_device** device);
void dr_device_close (dr_device* device);

void dr_device_set_context (dr_device* device, void* context);
void* dr_device_get_context (const dr_device* device);
void dr_device_set_changed_callback (dr_device* device, dr_device_changed_fn* callback);

/** On entry *count is the capacity of addresses; on return the number written.
    Addresses are IPv4 in network byte order, in the order they were found. */
dante_error dr_device_get_addresses (const dr_device* device, unsigned* count, uint32_t* addresses);
