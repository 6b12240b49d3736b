/* libdxp: DamExchange play over TCP or a serial line, for a program that
 * exchanges fixed 131-byte records (dxp/dxp_record.h) with it. The library
 * speaks the protocol with the peer on its own thread and tells the program
 * of each record that arrives through the notification given at connection.
 *
 * Connections are numbered 0 to DXP_MAX_CONNECTIONS - 1. Every function
 * returns a 32-bit integer; -1 always means failure.
 *
 * Connections, the messages exchanged, refused messages with their reason,
 * and chats from the peer are logged to "dxp_lib.log" beside the program
 * (in its settings folder when that folder is not writable), or to the file
 * named by the environment variable DXP_LOG_FILE, read at each connection. */
#ifndef ALTAI_DXP_H
#define ALTAI_DXP_H

#if defined(__GNUC__)
#define DXP_EXPORT __attribute__((visibility("default")))
#else
#define DXP_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define DXP_RECORD_SIZE 131
#define DXP_DEFAULT_PORT 27531
#define DXP_MAX_CONNECTIONS 4

/* Called on the library's thread, with no lock of the library held, once
 * for each record put in the receive queue. It must return quickly (post an
 * event to the program's own thread) and must not call dxp_disconnect. The
 * target must stay valid until dxp_disconnect has returned. */
typedef void (*dxp_notify_fn)(void* target);

/* host "0" listens on all interfaces for one peer ("0:PORT" on another
 * port) and returns at once; any other host text connects to it, as
 * "name", "address", "host:PORT" or "[v6-address]:PORT", within a few
 * seconds. The port is 27531 unless given. Returns 0 when listening or
 * connected, -1 on failure. An open connection of the same number is
 * closed first. */
DXP_EXPORT int dxp_socket_connect(int connection, const char* host, void* target,
                                  dxp_notify_fn notify);

/* Opens serial port number port (1 is /dev/ttyS0, 2 /dev/ttyS1, ...; the
 * environment variable DXP_SERIAL_DEVICE, when set, names the device
 * instead) at 9600 bits per second, 8 bits, no parity, no flow control. */
DXP_EXPORT int dxp_nulmodem_connect(int connection, int port, void* target,
                                    dxp_notify_fn notify);

/* Closes the connection and empties its receive queue; no record is queued
 * for a disconnection asked by the program. Does nothing for a closed one. */
DXP_EXPORT int dxp_disconnect(int connection);

/* Fills the 131 bytes at record with the oldest record received and returns
 * 1; with nothing waiting, writes a record of type -1 and returns 0. */
DXP_EXPORT int dxp_receive_message(int connection, void* record);

/* Sends the record at record (types 1 to 7) to the peer as a DamExchange
 * message. Returns 0 when sent; -1 when not connected, when the record is
 * not valid, or when it must not be sent now (a move outside a game). */
DXP_EXPORT int dxp_send_message(int connection, const void* record);

/* Kept for the interface; there is no older link to connect: returns -1. */
DXP_EXPORT int dxp_oldremote_connect(void);

#ifdef __cplusplus
}
#endif

#endif
