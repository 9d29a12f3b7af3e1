# System libraries of the mail client: sockets, and Schannel for TLS.
target_link_libraries(mail PUBLIC ws2_32 secur32)
