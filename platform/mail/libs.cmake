# System libraries of the mail client: sockets, Schannel for TLS, and the certificate store and
# chain checks that verify the server.
target_link_libraries(mail PUBLIC ws2_32 secur32 crypt32)
