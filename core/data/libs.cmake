# System libraries of the data layer: the protected store of the table server's password, and
# the sealing of the mail password.
target_link_libraries(data PUBLIC crypt32 bcrypt)
