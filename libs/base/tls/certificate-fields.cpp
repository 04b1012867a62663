// Fields of X.509 certificates as wide text: subject and issuer, CN, OU, the template id, the
// start and end of validity, and the CRL distribution point.
#include "ovtls-certificate.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

// Reads fields out of a parsed certificate through OpenSSL and returns them as values of their
// own. Subject and issuer texts and single subject fields share the helper that converts a name
// entry to UTF-8 and then to String; the two validity times share one conversion to seconds. What
// OpenSSL allocates on the way, such as a converted string, an object id or a decoded extension,
// is freed before the function returns, while names, entries and times fetched from the
// certificate still belong to it and must not be freed.
static String EntryValue(X509_NAME_ENTRY *entry)
{
   unsigned char *utf8 = nullptr;
   if (ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry)) < 0)
      return String();
   String value(reinterpret_cast<char *>(utf8));
   OPENSSL_free(utf8);
   return value;
}

static String NameToString(X509_NAME *name)
{
   StringBuffer text;
   for (int i = 0; (name != nullptr) && (i < X509_NAME_entry_count(name)); i++)
   {
      X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
      // An attribute type that OpenSSL has no id for comes out as "UNDEF".
      const char *shortName = OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
      if (!text.isEmpty())
         text.append(L',');
      text.appendUtf8String(shortName);
      text.append(L'=');
      text.append(EntryValue(entry));
   }
   return String(text);
}

String GetCertificateSubjectString(X509 *certificate)
{
   return NameToString(X509_get_subject_name(certificate));
}

String GetCertificateIssuerString(X509 *certificate)
{
   return NameToString(X509_get_issuer_name(certificate));
}

String GetCertificateSubjectField(X509 *certificate, int nid)
{
   X509_NAME *name = X509_get_subject_name(certificate);
   // Starting at -1 makes the search include entry 0; a negative result means the subject has no
   // such entry.
   int index = X509_NAME_get_index_by_NID(name, nid, -1);
   return (index >= 0) ? EntryValue(X509_NAME_get_entry(name, index)) : String();
}

String GetCertificateCN(X509 *certificate)
{
   return GetCertificateSubjectField(certificate, NID_commonName);
}

String GetCertificateOU(X509 *certificate)
{
   return GetCertificateSubjectField(certificate, NID_organizationalUnitName);
}

String GetCertificateTemplateId(X509 *certificate)
{
   ASN1_OBJECT *oid = OBJ_txt2obj("1.3.6.1.4.1.311.21.7", 1);
   int index = X509_get_ext_by_OBJ(certificate, oid, -1);
   ASN1_OBJECT_free(oid);
   if (index < 0)
      return String();
   ASN1_OCTET_STRING *data = X509_EXTENSION_get_data(X509_get_ext(certificate, index));
   const unsigned char *p = ASN1_STRING_get0_data(data);
   // Decoding advances the pointer it is given, so p is a local copy. Taking the elements as any
   // type lets those after the first be whatever they are.
   ASN1_SEQUENCE_ANY *sequence = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, ASN1_STRING_length(data));
   String templateId;
   if ((sequence != nullptr) && (sk_ASN1_TYPE_num(sequence) > 0))
   {
      ASN1_TYPE *first = sk_ASN1_TYPE_value(sequence, 0);
      char text[128];
      if ((ASN1_TYPE_get(first) == V_ASN1_OBJECT) && (OBJ_obj2txt(text, sizeof(text), first->value.object, 1) > 0))
         templateId = String(text);
   }
   // The first element belongs to the sequence, so the release has to wait until its text is made.
   // A null sequence is accepted here.
   sk_ASN1_TYPE_pop_free(sequence, ASN1_TYPE_free);
   return templateId;
}

static int64_t TimeToSeconds(const ASN1_TIME *time)
{
   struct tm fields = {};
   // The null test is needed because ASN1_TIME_to_tm takes null to mean the current time. The
   // fields are in UTC, hence timegm; mktime would shift the result by the local offset.
   return ((time != nullptr) && (ASN1_TIME_to_tm(time, &fields) == 1)) ? static_cast<int64_t>(timegm(&fields)) : 0;
}

int64_t GetCertificateExpirationTime(X509 *certificate)
{
   return TimeToSeconds(X509_get0_notAfter(certificate));
}

int64_t GetCertificateIssueTime(X509 *certificate)
{
   return TimeToSeconds(X509_get0_notBefore(certificate));
}

std::string GetCertificateCRLDistributionPoint(X509 *certificate)
{
   auto *points = static_cast<STACK_OF(DIST_POINT) *>(X509_get_ext_d2i(certificate, NID_crl_distribution_points, nullptr, nullptr));
   std::string url;
   for (int i = 0; (points != nullptr) && (i < sk_DIST_POINT_num(points)) && url.empty(); i++)
   {
      DIST_POINT *point = sk_DIST_POINT_value(points, i);
      // The name is a union, and type 0 marks the member fullname as the one in use, so this test
      // must come before it is read. Points with a relative name are skipped.
      if ((point->distpoint == nullptr) || (point->distpoint->type != 0))
         continue;
      GENERAL_NAMES *names = point->distpoint->name.fullname;
      for (int j = 0; (j < sk_GENERAL_NAME_num(names)) && url.empty(); j++)
      {
         GENERAL_NAME *name = sk_GENERAL_NAME_value(names, j);
         if (name->type == GEN_URI)
            url.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(name->d.uniformResourceIdentifier)),
                       static_cast<size_t>(ASN1_STRING_length(name->d.uniformResourceIdentifier)));
      }
   }
   sk_DIST_POINT_pop_free(points, DIST_POINT_free);
   return url;
}
