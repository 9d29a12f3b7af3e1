#!/bin/sh
# Throw-away certificates for the loopback SMTP server, made in the folder given:
#   ca.der              a certificate authority the test trusts while it runs
#   tls.pem/.key        localhost and 127.0.0.1, signed by that authority
#   tls-unknown-ca.*    localhost and 127.0.0.1, signed by an authority nobody trusts
#   tls-self-signed.*   localhost and 127.0.0.1, signed by itself
#   tls-wrong-name.*    another host, signed by the trusted authority
#   tls-expired.*       localhost and 127.0.0.1, signed by the trusted authority, expired
# The server certificates share one key: what is checked is the certificate, not the key.
# Everything lives one day at most, so a run cut off before it removed its authority leaves
# nothing that still vouches for a server.
set -eu
cd "$1"

# An address goes in as an IP entry and also as a DNS entry: Wine's name check reads only the
# DNS entries.
server_ext() {  # server_ext NAME... : extensions of a server certificate for the names
  alt=""
  for name in "$@"; do
    case $name in
      [0-9]*) alt="$alt${alt:+,}IP:$name,DNS:$name" ;;
      *) alt="$alt${alt:+,}DNS:$name" ;;
    esac
  done
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$alt"
}

authority() {  # authority NAME CN
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 1 \
    -subj "/CN=$2" -addext keyUsage=critical,keyCertSign,cRLSign
}

request() {  # request KIND CN
  cp server.key "$1.key"
  openssl req -new -key server.key -out "$1.csr" -subj "/CN=$2"
}

signed() {  # signed KIND AUTHORITY NAME...
  kind=$1 ca=$2
  shift 2
  request "$kind" "$1"
  server_ext "$@" >"$kind.ext"
  openssl x509 -req -in "$kind.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial -days 1 \
    -extfile "$kind.ext" -out "$kind.pem"
}

# A name of its own for each run's authority: two servers alive at once (SMTP and POP3 in one
# test program) each trust theirs, and a chain is built by the issuer's name.
authority ca "Autoridad de prueba $(openssl rand -hex 6)"
openssl x509 -in ca.pem -outform DER -out ca.der
authority stranger "Autoridad desconocida"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out server.key

signed tls ca localhost 127.0.0.1
signed tls-unknown-ca stranger localhost 127.0.0.1
signed tls-wrong-name ca correo.otro.test

cp server.key tls-self-signed.key
openssl req -x509 -key server.key -out tls-self-signed.pem -days 1 -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1

# x509 -req starts a certificate now; the authority's own ledger can date one in the past.
request tls-expired localhost
server_ext localhost 127.0.0.1 >tls-expired.ext
mkdir -p ledger
: >ledger/index.txt
cat >ledger/ca.cnf <<CONF
[ca]
default_ca = past
[past]
database = ledger/index.txt
new_certs_dir = ledger
serial = ledger/serial
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
CONF
openssl rand -hex 8 >ledger/serial
openssl ca -batch -notext -config ledger/ca.cnf -in tls-expired.csr -out tls-expired.pem \
  -startdate 20200101000000Z -enddate 20200102000000Z -extfile tls-expired.ext
